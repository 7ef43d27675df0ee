/*
 * Tests the favourites SQLite store through the `FavouritesTest` fixture. Database calls are
 * asynchronous and report a `SqlOutcome` to a callback; `await` turns each call into a blocking
 * one, and `rows()` reads raw SQL results as pipe-joined strings. The tests cover lazy creation of
 * the file and schema, persistence across `restart()`, the 32-bit colour storage conversion,
 * required-field and constraint failures, rejection of unknown column names, and completion in the
 * order statements were issued. The remaining plain tests check the record and companion text
 * forms and the eight `ColourOrder` slots.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "FavouritesFixture.hpp"

namespace qr::test {
namespace {

using Strings = std::vector<std::string>;

// Adds helpers that wrap the callback API of the fixture's repository database.
class FavouritesDatabaseTest : public FavouritesTest {
protected:
    FavouritesDatabase& db() { return repository().database(); }

    // `start` is handed a callback that stores the outcome, and `waitUntil` polls until it
    // arrives. If it never arrives, the expectation fails and a closed-database error is returned
    // so the test can still go on.
    template <typename T, typename Start>
    static SqlOutcome<T> await(Start start) {
        std::optional<SqlOutcome<T>> out;
        start([&out](SqlOutcome<T> outcome) { out.emplace(std::move(outcome)); });
        EXPECT_TRUE(waitUntil([&out] { return out.has_value(); }));
        return out.value_or(SqlOutcome<T>(SqlError::closed()));
    }

    // The outcome holds the new row's id.
    SqlOutcome<std::int64_t> insert(const SqlTable& table, SqlColumnValues values) {
        return await<std::int64_t>(
            [&](auto done) { db().insert(table, std::move(values), std::move(done)); });
    }
};

TEST_F(FavouritesDatabaseTest, FirstStatementCreatesTheFileAndSchemaInOrder) {
    EXPECT_FALSE(QFile::exists(directory())) << "constructing touches no file";
    // Querying an empty table succeeds and yields no row. This first statement is what creates the
    // file and the schema.
    const auto found = await<std::optional<DeviceSerial>>([&](auto done) {
        db().selectSingleOrNone(db().deviceSerials(), {{QStringLiteral("device_serial"), 1}},
                                std::move(done));
    });
    ASSERT_TRUE(found.ok()) << found.error().textForm();
    EXPECT_FALSE(found.value().has_value());

    // A one-column INTEGER key is the rowid itself, so only scene_indexes has
    // an index of its own.
    EXPECT_EQ(rows(QStringLiteral("SELECT type, name FROM sqlite_master ORDER BY rowid")),
              (Strings{"table|device_serials", "table|favourite_wheel_colours",
                       "table|sqlite_sequence", "table|favourite_temperature_colours",
                       "table|scene_indexes", "index|sqlite_autoindex_scene_indexes_1"}));
    // Both palette tables share the same column list, so their stored SQL differs only in the
    // table name.
    const std::string colours =
        " (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"first_colour\" INTEGER NULL, "
        "\"second_colour\" INTEGER NULL, \"third_colour\" INTEGER NULL, \"fourth_colour\" "
        "INTEGER NULL, \"fifth_colour\" INTEGER NULL, \"sixth_colour\" INTEGER NULL, "
        "\"seventh_colour\" INTEGER NULL, \"eighth_colour\" INTEGER NULL)";
    EXPECT_EQ(
        rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name NOT "
                            "LIKE 'sqlite%' ORDER BY rowid")),
        (Strings{
            "CREATE TABLE \"device_serials\" (\"device_serial\" INTEGER NOT NULL, PRIMARY KEY "
            "(\"device_serial\"))",
            "CREATE TABLE \"favourite_wheel_colours\"" + colours,
            "CREATE TABLE \"favourite_temperature_colours\"" + colours,
            "CREATE TABLE \"scene_indexes\" (\"scene_index\" INTEGER NOT NULL, \"zone_index\" "
            "INTEGER NOT NULL, \"serial\" INTEGER NOT NULL REFERENCES device_serials "
            "(device_serial), \"is_favourite\" INTEGER NOT NULL CHECK (\"is_favourite\" IN (0, "
            "1)), \"favourite_wheel_colours\" INTEGER NULL REFERENCES favourite_wheel_colours "
            "(id), \"favourite_temperature_colours\" INTEGER NULL REFERENCES "
            "favourite_temperature_colours (id), PRIMARY KEY (\"serial\", \"scene_index\", "
            "\"zone_index\"))"}));
    // Schema creation stamps version 1.
    EXPECT_EQ(rows(QStringLiteral("PRAGMA user_version")), (Strings{"1"}));

    std::vector<QString> names;
    // `allTables()` follows the creation order and leaves out SQLite's own `sqlite_sequence`
    // table.
    for (const SqlTable* table : db().allTables()) {
        names.push_back(table->name());
    }
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("device_serials"),
                                           QStringLiteral("favourite_wheel_colours"),
                                           QStringLiteral("favourite_temperature_colours"),
                                           QStringLiteral("scene_indexes")}));
}

TEST_F(FavouritesDatabaseTest, ExistingFileKeepsItsRowsAcrossRuns) {
    ASSERT_TRUE(insert(db().deviceSerials(), DeviceSerialsCompanion{kSerial}.toColumns()).ok());
    // Reopens the existing file, and the row inserted earlier must still be there.
    restart();
    const auto all = await<std::vector<DeviceSerial>>(
        [&](auto done) { db().select(db().deviceSerials(), {}, std::move(done)); });
    ASSERT_TRUE(all.ok()) << all.error().textForm();
    EXPECT_EQ(all.value(), (std::vector<DeviceSerial>{{kSerial}}));
}

// ARGB values are stored as non-negative 64-bit integers, so 0xFFFF0000 is kept as 4294901760 and
// not as a negative 32-bit number. The cases sit at and around the 2^31 boundary, plus the
// extremes 0 and 0xFFFFFFFF.
TEST_F(FavouritesDatabaseTest, ColoursAboveTwoToThe31RoundTripAsNonNegativeIntegers) {
    struct Case {
        Argb colour;
        const char* stored;
    };
    const Case cases[] = {
        {0xFFFF0000, "4294901760"}, {0xFFFFFFFF, "4294967295"}, {0x80000000, "2147483648"},
        {0x7FFFFFFF, "2147483647"}, {0x00000000, "0"},
    };
    for (const Case& c : cases) {
        FavouriteWheelColoursCompanion values;
        values.firstColour =
            ColumnValue<std::optional<std::int64_t>>(storedValueFromColour(c.colour));
        const auto id = insert(db().favouriteWheelColours(), values.toColumns());
        ASSERT_TRUE(id.ok()) << id.error().textForm();
        // Reads the raw stored integer, bypassing the conversion, to see exactly what was written.
        EXPECT_EQ(rows(QStringLiteral("SELECT first_colour FROM favourite_wheel_colours "
                                      "WHERE id = %1")
                           .arg(id.value())),
                  (Strings{c.stored}));
        const auto row = await<std::optional<FavouriteWheelColour>>([&](auto done) {
            db().selectSingleOrNone(db().favouriteWheelColours(),
                                    {{QStringLiteral("id"), QVariant::fromValue(id.value())}},
                                    std::move(done));
        });
        ASSERT_TRUE(row.ok() && row.value().has_value());
        EXPECT_EQ(colourFromStoredValue(row.value()->firstColour), c.colour) << c.stored;
    }
}

// Only 0 to 4294967295 converts back to a colour. Both -1 and 2^32 = 4294967296 fall outside and
// read as none, as does NULL.
TEST(ColourConversion, NullAndNumbersOutsideArgbReadAsNone) {
    EXPECT_EQ(colourFromStoredValue(std::nullopt), std::nullopt);
    EXPECT_EQ(colourFromStoredValue(-1), std::nullopt);
    EXPECT_EQ(colourFromStoredValue(4294967296LL), std::nullopt);
    EXPECT_EQ(colourFromStoredValue(4294901760LL), std::optional<Argb>(0xFFFF0000));
    EXPECT_EQ(storedValueFromColour(std::nullopt), std::nullopt);
}

// An insert with no columns takes an autoincrement id and leaves all eight colour columns NULL.
// That row must equal a default record carrying the same id.
TEST_F(FavouritesDatabaseTest, PaletteRowWithoutColoursReadsAsEightNones) {
    const auto id = insert(db().favouriteTemperatureColours(), {});
    ASSERT_TRUE(id.ok()) << id.error().textForm();
    const auto row = await<std::optional<FavouriteTemperatureColour>>([&](auto done) {
        db().selectSingleOrNone(db().favouriteTemperatureColours(),
                                {{QStringLiteral("id"), QVariant::fromValue(id.value())}},
                                std::move(done));
    });
    ASSERT_TRUE(row.ok() && row.value().has_value());
    FavouriteTemperatureColour expected;
    expected.id = id.value();
    EXPECT_EQ(*row.value(), expected);
    for (const ColourOrder& slot : ColourOrder::values()) {
        EXPECT_FALSE(row.value()->colour(slot).has_value()) << slot.text();
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM favourite_temperature_colours")),
              (Strings{std::to_string(id.value()) + "|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL"}));
}

// Each case removes one of the four required fields from an otherwise valid row. Each insert is
// refused with the same message, nothing is stored, and the two palette ids may stay absent.
TEST_F(FavouritesDatabaseTest, SceneRowWithoutARequiredFieldIsRefused) {
    ASSERT_TRUE(insert(db().deviceSerials(), DeviceSerialsCompanion{kSerial}.toColumns()).ok());
    // Builds a valid row with every required field set; the stored row below shows serial 4711.
    const auto complete = [] {
        SceneIndexesCompanion values;
        values.sceneIndex = 1;
        values.zoneIndex = 0;
        values.serial = kSerial;
        values.isFavourite = true;
        return values;
    };
    struct Case {
        const char* missing;
        // Resets one field back to absent.
        void (*drop)(SceneIndexesCompanion&);
    };
    const Case cases[] = {
        {"scene_index", [](SceneIndexesCompanion& v) { v.sceneIndex = {}; }},
        {"zone_index", [](SceneIndexesCompanion& v) { v.zoneIndex = {}; }},
        {"serial", [](SceneIndexesCompanion& v) { v.serial = {}; }},
        {"is_favourite", [](SceneIndexesCompanion& v) { v.isFavourite = {}; }},
    };
    for (const Case& c : cases) {
        SceneIndexesCompanion values = complete();
        c.drop(values);
        const auto refused = insert(db().sceneIndexes(), values.toColumns());
        ASSERT_FALSE(refused.ok()) << c.missing;
        EXPECT_EQ(refused.error().message(), "This value was required, but isn't present")
            << c.missing;
    }
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM scene_indexes")).empty());
    // The palette ids are optional.
    EXPECT_TRUE(insert(db().sceneIndexes(), complete().toColumns()).ok());
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM scene_indexes")),
              (Strings{"1|0|4711|1|NULL|NULL"}));
}

TEST_F(FavouritesDatabaseTest, KeyCheckAndReferenceViolationsFail) {
    ASSERT_TRUE(insert(db().deviceSerials(), DeviceSerialsCompanion{kSerial}.toColumns()).ok());
    // Builds raw column values instead of using a companion, so that invalid data such as a flag
    // of 2 or an unknown serial can be written.
    const auto sceneRow = [](int sceneIndex, std::int64_t serial, std::int64_t isFavourite,
                             std::optional<std::int64_t> wheel) {
        SqlColumnValues values = {
            {QStringLiteral("scene_index"), sceneIndex},
            {QStringLiteral("zone_index"), 0},
            {QStringLiteral("serial"), QVariant::fromValue(serial)},
            {QStringLiteral("is_favourite"), QVariant::fromValue(isFavourite)}};
        if (wheel) {
            values.emplace_back(QStringLiteral("favourite_wheel_colours"),
                                QVariant::fromValue(*wheel));
        }
        return values;
    };
    // Baseline row with scene 1 and zone 0, which the duplicate-key case below collides with.
    ASSERT_TRUE(insert(db().sceneIndexes(), sceneRow(1, kSerial, 1, std::nullopt)).ok());

    struct Case {
        const char* what;
        const SqlTable& table;
        SqlColumnValues values;
        const char* message;
    };
    // Each case breaks one rule: a duplicate device serial, a duplicate (serial, scene, zone) key
    // even though the flag differs, `is_favourite` = 2, serial 1234 missing from `device_serials`,
    // and palette id 99 when no palette rows exist. The two foreign key cases fail only because
    // the connection enforces foreign keys.
    const Case cases[] = {
        {"same device serial twice", db().deviceSerials(),
         DeviceSerialsCompanion{kSerial}.toColumns(), "UNIQUE constraint failed"},
        {"same serial, scene and zone twice", db().sceneIndexes(),
         sceneRow(1, kSerial, 0, std::nullopt), "UNIQUE constraint failed"},
        {"flag outside 0 and 1", db().sceneIndexes(), sceneRow(2, kSerial, 2, std::nullopt),
         "CHECK constraint failed"},
        {"unknown serial", db().sceneIndexes(), sceneRow(3, 1234, 1, std::nullopt),
         "FOREIGN KEY constraint failed"},
        {"unknown palette id", db().sceneIndexes(), sceneRow(4, kSerial, 1, 99),
         "FOREIGN KEY constraint failed"},
    };
    for (const Case& c : cases) {
        const auto failed = insert(c.table, c.values);
        ASSERT_FALSE(failed.ok()) << c.what;
        // Constraint failures come back as SQLite errors and are not flagged as database damage.
        EXPECT_EQ(failed.error().kind(), "SqliteException") << c.what;
        EXPECT_NE(failed.error().message().find(c.message), std::string::npos)
            << c.what << ": " << failed.error().message();
        EXPECT_FALSE(failed.error().isDamage()) << c.what;
    }
    // None of the failed inserts changed the table.
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM scene_indexes")),
              (Strings{"1|0|4711|1|NULL|NULL"}));
}

// Column names are checked against the table before any SQL is built. An unknown name is refused
// as invalid data, both in inserted values and in an update's where-clause keys.
TEST_F(FavouritesDatabaseTest, UnknownColumnsNeverReachTheStatement) {
    const auto refused =
        insert(db().deviceSerials(), {{QStringLiteral("device_serial\" ; DROP TABLE x; --"), 1}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind(), "InvalidDataException");
    const auto updated = await<int>([&](auto done) {
        db().update(db().sceneIndexes(), {{QStringLiteral("is_favourite"), 1}},
                    {{QStringLiteral("1 = 1 OR serial"), 1}}, std::move(done));
    });
    ASSERT_FALSE(updated.ok());
    EXPECT_EQ(updated.error().kind(), "InvalidDataException");
}

// Alternates 20 inserts with 20 selects without waiting between them. Callbacks must fire in issue
// order, and each select sees exactly the inserts issued before it: the select at i = 3 follows
// the inserts at 0 and 2, so it sees 2 rows.
TEST_F(FavouritesDatabaseTest, StatementsCompleteInTheOrderIssued) {
    std::vector<int> order;
    std::vector<std::int64_t> ids;
    constexpr int kCount = 40;
    for (int i = 0; i < kCount; ++i) {
        if (i % 2 == 0) {
            db().insert(db().favouriteWheelColours(), {},
                        [&order, &ids, i](SqlOutcome<std::int64_t> id) {
                            order.push_back(i);
                            // Records -1 on failure so that a failed statement shows up in the
                            // comparison below.
                            ids.push_back(id.ok() ? id.value() : -1);
                        });
        } else {
            db().select(
                db().favouriteWheelColours(), {},
                [&order, &ids, i](SqlOutcome<std::vector<FavouriteWheelColour>> all) {
                    order.push_back(i);
                    // Every insert issued before this select has run.
                    ids.push_back(all.ok() ? static_cast<std::int64_t>(all.value().size()) : -1);
                });
        }
    }
    ASSERT_TRUE(waitUntil([&order] { return order.size() == kCount; }));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
        // Both kinds of value equal i / 2 + 1. On a fresh table the insert at i = 0 gets id 1 and
        // the insert at i = 2 gets id 2, and the select at i = 1 counts 1 row.
        EXPECT_EQ(ids[static_cast<std::size_t>(i)], i / 2 + 1) << i;
    }
}

// Checks record text, map and equality and that equal rows hash alike, and that companions tell
// absent apart from null.
TEST(FavouriteRecords, TextFormsMapsAndEquality) {
    EXPECT_EQ(DeviceSerial{4711}.text(), "DeviceSerial(deviceSerial: 4711)");
    const SceneIndexe row{3, 1, 4711, true, 7, std::nullopt};
    EXPECT_EQ(row.text(),
              "SceneIndexe(sceneIndex: 3, zoneIndex: 1, serial: 4711, isFavourite: true, "
              "favouriteWheelColours: 7, favouriteTemperatureColours: null)");
    EXPECT_EQ(row.toMap().value(QStringLiteral("favouriteWheelColours")).toLongLong(), 7);
    EXPECT_TRUE(row.toMap().value(QStringLiteral("favouriteTemperatureColours")).isNull());
    EXPECT_EQ(row, (SceneIndexe{3, 1, 4711, true, 7, std::nullopt}));
    EXPECT_NE(row, (SceneIndexe{3, 1, 4711, false, 7, std::nullopt}));
    EXPECT_EQ(row.hash(), (SceneIndexe{3, 1, 4711, true, 7, std::nullopt}).hash());

    FavouriteWheelColour wheel;
    wheel.id = 2;
    wheel.thirdColour = 4294901760LL;
    EXPECT_EQ(wheel.text(),
              "FavouriteWheelColour(id: 2, firstColour: null, secondColour: null, thirdColour: "
              "4294901760, fourthColour: null, fifthColour: null, sixthColour: null, "
              "seventhColour: null, eighthColour: null)");

    SceneIndexesCompanion values;
    values.isFavourite = false;
    // An explicit `nullopt` counts as present: it prints as null and is written as a NULL column.
    // An unset field prints as absent and is left out of `toColumns()`.
    values.favouriteWheelColours = ColumnValue<std::optional<std::int64_t>>(std::nullopt);
    EXPECT_EQ(values.text(),
              "SceneIndexesCompanion(sceneIndex: absent, zoneIndex: absent, serial: absent, "
              "isFavourite: false, favouriteWheelColours: null, favouriteTemperatureColours: "
              "absent, rowid: absent)");
    const SqlColumnValues columns = values.toColumns();
    // Only the two present fields are emitted, in declaration order.
    ASSERT_EQ(columns.size(), 2U);
    EXPECT_EQ(columns[0].first, QStringLiteral("is_favourite"));
    EXPECT_EQ(columns[0].second.toLongLong(), 0);
    EXPECT_EQ(columns[1].first, QStringLiteral("favourite_wheel_colours"));
    EXPECT_TRUE(columns[1].second.isNull());

    // The per-slot helpers set only the given slot's column and leave the other seven absent.
    const SqlColumnValues slot = wheelColourCompanionFor(ColourOrder::seventhColour, 5).toColumns();
    ASSERT_EQ(slot.size(), 1U);
    EXPECT_EQ(slot[0].first, QStringLiteral("seventh_colour"));
    EXPECT_EQ(temperatureColourCompanionFor(ColourOrder::firstColour, std::nullopt).text(),
              "FavouriteTemperatureColoursCompanion(id: absent, firstColour: null, secondColour: "
              "absent, thirdColour: absent, fourthColour: absent, fifthColour: absent, "
              "sixthColour: absent, seventhColour: absent, eighthColour: absent)");

    // A schema table compares equal to itself and unequal to a different table.
    const FavouritesSchema& schema = FavouritesSchema::instance();
    EXPECT_TRUE(schema.favouriteWheelColours == schema.favouriteWheelColours);
    EXPECT_FALSE(schema.favouriteWheelColours == schema.favouriteTemperatureColours);
}

// Each slot's ordinal, camelCase key, snake_case column and text form line up by position across
// all eight slots.
TEST(ColourOrderSlots, KeysColumnsAndTextForms) {
    ASSERT_EQ(ColourOrder::count(), 8U);
    const char* const keys[] = {"firstColour", "secondColour", "thirdColour",   "fourthColour",
                                "fifthColour", "sixthColour",  "seventhColour", "eighthColour"};
    const char* const columns[] = {"first_colour",   "second_colour", "third_colour",
                                   "fourth_colour",  "fifth_colour",  "sixth_colour",
                                   "seventh_colour", "eighth_colour"};
    for (std::size_t i = 0; i < 8; ++i) {
        const ColourOrder slot = ColourOrder::values()[i];
        EXPECT_EQ(slot.ordinal(), static_cast<int>(i));
        EXPECT_EQ(slot.key(), keys[i]);
        EXPECT_EQ(slot.column(), columns[i]);
        EXPECT_EQ(slot.text(), std::string("ColourOrder.") + keys[i]);
    }
    FavouriteColourMap empty = emptyFavouriteColours();
    EXPECT_EQ(empty.size(), 8U);
    // The palette on screen fills its slots in the map's order.
    std::vector<std::string> inOrder;
    for (const auto& [key, colour] : empty) {
        inOrder.push_back(key);
    }
    EXPECT_EQ(inOrder, std::vector<std::string>(std::begin(keys), std::end(keys)));
    for (const char* key : keys) {
        ASSERT_TRUE(empty.count(key)) << key;
        EXPECT_FALSE(empty[key].has_value()) << key;
    }
    // Changing the returned map must not affect later calls, since each call builds a new map.
    empty["firstColour"] = 0xFF00FF00;
    EXPECT_FALSE(emptyFavouriteColours()["firstColour"].has_value()) << "a new map each time";
}

}  // namespace
}  // namespace qr::test
