#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/favourites/ColourOrder.hpp"
#include "core/favourites/SqlConnection.hpp"

namespace qr {

// Column name to value, in the table's column order. As a value set it holds
// only the present fields; as a condition every pair must hold (AND).
using SqlColumnValues = std::vector<std::pair<QString, QVariant>>;

// One field of a value set: absent, or present with a value (which may itself
// be none where the column allows NULL).
template <typename T>
class ColumnValue {
public:
    ColumnValue() = default;
    ColumnValue(T value) : value_(std::move(value)) {}

    static ColumnValue absent() { return ColumnValue(); }

    bool present() const { return value_.has_value(); }
    const T& value() const { return *value_; }

    friend bool operator==(const ColumnValue&, const ColumnValue&) = default;

private:
    std::optional<T> value_;
};

// --- Row records: what a select yields, one per table, fields in column order ---

struct DeviceSerial {
    std::int64_t deviceSerial = 0;

    friend bool operator==(const DeviceSerial&, const DeviceSerial&) = default;
    std::size_t hash() const;
    std::string text() const;
    QVariantMap toMap() const;
};

// So spelt: one row of scene_indexes.
struct SceneIndexe {
    std::int64_t sceneIndex = 0;
    std::int64_t zoneIndex = 0;
    std::int64_t serial = 0;
    bool isFavourite = false;
    std::optional<std::int64_t> favouriteWheelColours;
    std::optional<std::int64_t> favouriteTemperatureColours;

    friend bool operator==(const SceneIndexe&, const SceneIndexe&) = default;
    std::size_t hash() const;
    std::string text() const;
    QVariantMap toMap() const;
};

// The two palette tables share their columns; the tag keeps their records
// apart as types of their own.
struct WheelColoursTag {
    static constexpr std::string_view tableName = "favourite_wheel_colours";
    static constexpr std::string_view rowName = "FavouriteWheelColour";
    static constexpr std::string_view companionName = "FavouriteWheelColoursCompanion";
};
struct TemperatureColoursTag {
    static constexpr std::string_view tableName = "favourite_temperature_colours";
    static constexpr std::string_view rowName = "FavouriteTemperatureColour";
    static constexpr std::string_view companionName = "FavouriteTemperatureColoursCompanion";
};

template <typename Tag>
struct FavouriteColourRow {
    std::int64_t id = 0;
    std::optional<std::int64_t> firstColour;
    std::optional<std::int64_t> secondColour;
    std::optional<std::int64_t> thirdColour;
    std::optional<std::int64_t> fourthColour;
    std::optional<std::int64_t> fifthColour;
    std::optional<std::int64_t> sixthColour;
    std::optional<std::int64_t> seventhColour;
    std::optional<std::int64_t> eighthColour;

    std::optional<std::int64_t>& colour(ColourOrder slot) { return this->*member(slot); }
    const std::optional<std::int64_t>& colour(ColourOrder slot) const {
        return this->*member(slot);
    }

    friend bool operator==(const FavouriteColourRow&, const FavouriteColourRow&) = default;
    std::size_t hash() const;
    std::string text() const;
    QVariantMap toMap() const;

private:
    static std::optional<std::int64_t> FavouriteColourRow::*member(ColourOrder slot) {
        static constexpr std::array<std::optional<std::int64_t> FavouriteColourRow::*, 8> members{
            &FavouriteColourRow::firstColour,   &FavouriteColourRow::secondColour,
            &FavouriteColourRow::thirdColour,   &FavouriteColourRow::fourthColour,
            &FavouriteColourRow::fifthColour,   &FavouriteColourRow::sixthColour,
            &FavouriteColourRow::seventhColour, &FavouriteColourRow::eighthColour};
        return members[static_cast<std::size_t>(slot.ordinal())];
    }
};

using FavouriteWheelColour = FavouriteColourRow<WheelColoursTag>;
using FavouriteTemperatureColour = FavouriteColourRow<TemperatureColoursTag>;

// --- Value sets: what an insert or update writes; only present fields count ---

struct DeviceSerialsCompanion {
    ColumnValue<std::int64_t> deviceSerial;

    friend bool operator==(const DeviceSerialsCompanion&, const DeviceSerialsCompanion&) = default;
    std::size_t hash() const;
    std::string text() const;
    SqlColumnValues toColumns() const;
};

struct SceneIndexesCompanion {
    ColumnValue<std::int64_t> sceneIndex;
    ColumnValue<std::int64_t> zoneIndex;
    ColumnValue<std::int64_t> serial;
    ColumnValue<bool> isFavourite;
    ColumnValue<std::optional<std::int64_t>> favouriteWheelColours;
    ColumnValue<std::optional<std::int64_t>> favouriteTemperatureColours;
    ColumnValue<std::int64_t> rowid;

    friend bool operator==(const SceneIndexesCompanion&, const SceneIndexesCompanion&) = default;
    std::size_t hash() const;
    std::string text() const;
    SqlColumnValues toColumns() const;
};

template <typename Tag>
struct FavouriteColoursCompanion {
    ColumnValue<std::int64_t> id;
    ColumnValue<std::optional<std::int64_t>> firstColour;
    ColumnValue<std::optional<std::int64_t>> secondColour;
    ColumnValue<std::optional<std::int64_t>> thirdColour;
    ColumnValue<std::optional<std::int64_t>> fourthColour;
    ColumnValue<std::optional<std::int64_t>> fifthColour;
    ColumnValue<std::optional<std::int64_t>> sixthColour;
    ColumnValue<std::optional<std::int64_t>> seventhColour;
    ColumnValue<std::optional<std::int64_t>> eighthColour;

    ColumnValue<std::optional<std::int64_t>>& colour(ColourOrder slot) {
        return this->*member(slot);
    }
    const ColumnValue<std::optional<std::int64_t>>& colour(ColourOrder slot) const {
        return this->*member(slot);
    }

    friend bool operator==(const FavouriteColoursCompanion&,
                           const FavouriteColoursCompanion&) = default;
    std::size_t hash() const;
    std::string text() const;
    SqlColumnValues toColumns() const;

private:
    using Member = ColumnValue<std::optional<std::int64_t>> FavouriteColoursCompanion::*;
    static Member member(ColourOrder slot) {
        static constexpr std::array<Member, 8> members{
            &FavouriteColoursCompanion::firstColour,   &FavouriteColoursCompanion::secondColour,
            &FavouriteColoursCompanion::thirdColour,   &FavouriteColoursCompanion::fourthColour,
            &FavouriteColoursCompanion::fifthColour,   &FavouriteColoursCompanion::sixthColour,
            &FavouriteColoursCompanion::seventhColour, &FavouriteColoursCompanion::eighthColour};
        return members[static_cast<std::size_t>(slot.ordinal())];
    }
};

using FavouriteWheelColoursCompanion = FavouriteColoursCompanion<WheelColoursTag>;
using FavouriteTemperatureColoursCompanion = FavouriteColoursCompanion<TemperatureColoursTag>;

// A value set that writes one slot of a palette and nothing else.
FavouriteWheelColoursCompanion wheelColourCompanionFor(ColourOrder slot,
                                                       std::optional<std::int64_t> stored);
FavouriteTemperatureColoursCompanion temperatureColourCompanionFor(
    ColourOrder slot, std::optional<std::int64_t> stored);

// --- Tables ---

struct SqlColumn {
    QString name;
    QString type;
    bool nullable = false;
    // Extra text of the declaration, such as "PRIMARY KEY AUTOINCREMENT".
    QString constraint;
};

// One table's declaration and the statements built from it. Column names in
// statements only ever come from here; values are always bound.
class SqlTable {
public:
    SqlTable(QString name, std::vector<SqlColumn> columns, std::vector<QString> primaryKey,
             std::vector<QString> requiredOnInsert);
    virtual ~SqlTable() = default;

    const QString& name() const { return name_; }
    const std::vector<SqlColumn>& columns() const { return columns_; }
    const std::vector<QString>& primaryKey() const { return primaryKey_; }

    QString createStatement() const;
    // Refuses values that lack a required column or name one the table lacks.
    SqlStatement insertStatement(const SqlColumnValues& values) const;
    SqlStatement updateStatement(const SqlColumnValues& values, const SqlColumnValues& where) const;
    SqlStatement selectStatement(const SqlColumnValues& where) const;
    // The result names of selectStatement(), or of this table's part of a
    // joined select ("table.column").
    std::vector<QString> resultNames(bool prefixed) const;
    // The select list of this table's part of a joined select.
    QString joinedSelectList() const;

    // Same class and same table.
    bool operator==(const SqlTable& other) const;
    std::size_t hash() const;

protected:
    QString resultName(const QString& column, bool prefixed) const;
    // Readers of a result row; a NULL in a NOT NULL column is an error.
    std::int64_t readInteger(const SqlRow& row, const QString& column, bool prefixed) const;
    std::optional<std::int64_t> readOptionalInteger(const SqlRow& row, const QString& column,
                                                    bool prefixed) const;
    bool readBoolean(const SqlRow& row, const QString& column, bool prefixed) const;

private:
    // Throws SqlError unless the table has the column (or it is the rowid).
    void requireColumn(const QString& column) const;
    QString whereClause(const SqlColumnValues& where, QVariantList& values) const;

    QString name_;
    std::vector<SqlColumn> columns_;
    std::vector<QString> primaryKey_;
    std::vector<QString> requiredOnInsert_;
};

template <typename Row>
class TypedTable : public SqlTable {
public:
    using RowType = Row;
    using SqlTable::SqlTable;
    // Reads a row record from a result row; throws SqlError.
    virtual Row map(const SqlRow& row, bool prefixed) const = 0;
};

class DeviceSerialsTable final : public TypedTable<DeviceSerial> {
public:
    DeviceSerialsTable();
    DeviceSerial map(const SqlRow& row, bool prefixed) const override;
};

template <typename Tag>
class FavouriteColoursTable final : public TypedTable<FavouriteColourRow<Tag>> {
public:
    FavouriteColoursTable();
    FavouriteColourRow<Tag> map(const SqlRow& row, bool prefixed) const override;
};

using FavouriteWheelColoursTable = FavouriteColoursTable<WheelColoursTag>;
using FavouriteTemperatureColoursTable = FavouriteColoursTable<TemperatureColoursTag>;

class SceneIndexesTable final : public TypedTable<SceneIndexe> {
public:
    SceneIndexesTable();
    SceneIndexe map(const SqlRow& row, bool prefixed) const override;
};

extern template struct FavouriteColourRow<WheelColoursTag>;
extern template struct FavouriteColourRow<TemperatureColoursTag>;
extern template struct FavouriteColoursCompanion<WheelColoursTag>;
extern template struct FavouriteColoursCompanion<TemperatureColoursTag>;
extern template class FavouriteColoursTable<WheelColoursTag>;
extern template class FavouriteColoursTable<TemperatureColoursTag>;

}  // namespace qr
