/*
 * Builds the SQL text for the four favourites tables and converts values between C++ records and
 * column/value pairs. Each value set (a "Companion") turns only its present fields into
 * column/value pairs with toColumns. SqlTable then checks every column name against its own
 * declaration and builds insert, update or select text with every value bound through "?" marks.
 * On the way back, each table's map reads a result row into a row record, checking types and NULLs
 * and throwing SqlError on any mismatch. The palette templates are instantiated here for the two
 * tags only, matching the extern declarations in the header.
 */
#include "core/favourites/FavouritesTables.hpp"

#include <QStringList>

#include <algorithm>
#include <functional>
#include <typeinfo>

#include "device/base/QtText.hpp"

namespace qr {

namespace {

// Every column of the four tables is declared with this one type; booleans and palette ids are
// stored as integers too.
const QString kInteger = QStringLiteral("INTEGER");

// Mixes one hash into the seed in the manner of Boost's hash_combine. The result depends on call
// order, so each hash below must combine its fields in a fixed order.
void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <typename T>
std::size_t hashOf(const T& value) {
    return std::hash<T>{}(value);
}

// A missing optional prints as "null", which is also how a NULL column reads back.
std::string optionalText(const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : std::string("null");
}

std::string boolText(bool value) {
    return value ? "true" : "false";
}

// Shows all three states of a field. An absent field prints "absent", a present none prints
// "null", and a present 7 prints "7". The first two must stay distinct, because absent means
// "don't write" while none means "write NULL".
template <typename T>
std::string fieldText(const ColumnValue<T>& field) {
    if (!field.present()) {
        return "absent";
    }
    if constexpr (std::is_same_v<T, bool>) {
        return boolText(field.value());
    } else if constexpr (std::is_same_v<T, std::optional<std::int64_t>>) {
        return optionalText(field.value());
    } else {
        return std::to_string(field.value());
    }
}

QVariant variantOf(std::int64_t value) {
    return QVariant(static_cast<qlonglong>(value));
}
// Booleans are bound as the integers 0 and 1, the only values that is_favourite's CHECK and
// readBoolean accept.
QVariant variantOf(bool value) {
    return QVariant(static_cast<qlonglong>(value ? 1 : 0));
}
// A none becomes a null QVariant, so the bound value stands for SQL NULL.
QVariant variantOf(const std::optional<std::int64_t>& value) {
    return value ? variantOf(*value) : QVariant();
}

// Only present fields yield a pair, so an update leaves an absent column untouched. A present none
// yields a pair with a null value, which clears the column.
template <typename T>
void addIfPresent(SqlColumnValues& out, const QString& column, const ColumnValue<T>& field) {
    if (field.present()) {
        out.emplace_back(column, variantOf(field.value()));
    }
}

// Presence is hashed before the value, so an absent field hashes differently from a present none.
template <typename T>
void hashField(std::size_t& seed, const ColumnValue<T>& field) {
    combine(seed, hashOf(field.present()));
    if (field.present()) {
        combine(seed, hashOf(field.value()));
    }
}

// Double quotes are SQL's identifier quoting, so a column name is never read as a keyword.
QString quoted(const QString& identifier) {
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

// Both palette tables share this list. It starts with an auto-numbered id, followed by one
// nullable column per slot in ColourOrder::values() order, with names taken from slot.column().
std::vector<SqlColumn> colourColumns() {
    std::vector<SqlColumn> columns{
        {QStringLiteral("id"), kInteger, false, QStringLiteral("PRIMARY KEY AUTOINCREMENT")}};
    for (const ColourOrder& slot : ColourOrder::values()) {
        columns.push_back({toQString(slot.column()), kInteger, true, QString()});
    }
    return columns;
}

}  // namespace

// --- Row records ---

std::size_t DeviceSerial::hash() const {
    std::size_t seed = 0;
    combine(seed, hashOf(deviceSerial));
    return seed;
}

std::string DeviceSerial::text() const {
    return "DeviceSerial(deviceSerial: " + std::to_string(deviceSerial) + ")";
}

QVariantMap DeviceSerial::toMap() const {
    return {{QStringLiteral("deviceSerial"), variantOf(deviceSerial)}};
}

// Combines all six fields in declaration order, so records that are equal under the defaulted
// operator== hash alike.
std::size_t SceneIndexe::hash() const {
    std::size_t seed = 0;
    combine(seed, hashOf(sceneIndex));
    combine(seed, hashOf(zoneIndex));
    combine(seed, hashOf(serial));
    combine(seed, hashOf(isFavourite));
    combine(seed, hashOf(favouriteWheelColours));
    combine(seed, hashOf(favouriteTemperatureColours));
    return seed;
}

std::string SceneIndexe::text() const {
    return "SceneIndexe(sceneIndex: " + std::to_string(sceneIndex) +
           ", zoneIndex: " + std::to_string(zoneIndex) + ", serial: " + std::to_string(serial) +
           ", isFavourite: " + boolText(isFavourite) +
           ", favouriteWheelColours: " + optionalText(favouriteWheelColours) +
           ", favouriteTemperatureColours: " + optionalText(favouriteTemperatureColours) + ")";
}

QVariantMap SceneIndexe::toMap() const {
    return {
        {QStringLiteral("sceneIndex"), variantOf(sceneIndex)},
        {QStringLiteral("zoneIndex"), variantOf(zoneIndex)},
        {QStringLiteral("serial"), variantOf(serial)},
        {QStringLiteral("isFavourite"), QVariant(isFavourite)},
        {QStringLiteral("favouriteWheelColours"), variantOf(favouriteWheelColours)},
        {QStringLiteral("favouriteTemperatureColours"), variantOf(favouriteTemperatureColours)}};
}

// Hashes the id, then each slot's colour in ColourOrder::values() order.
template <typename Tag>
std::size_t FavouriteColourRow<Tag>::hash() const {
    std::size_t seed = 0;
    combine(seed, hashOf(id));
    for (const ColourOrder& slot : ColourOrder::values()) {
        combine(seed, hashOf(colour(slot)));
    }
    return seed;
}

template <typename Tag>
std::string FavouriteColourRow<Tag>::text() const {
    // The tag's rowName heads the text, so a wheel palette and a temperature palette print
    // differently.
    std::string out(Tag::rowName);
    out += "(id: " + std::to_string(id);
    for (const ColourOrder& slot : ColourOrder::values()) {
        out += ", ";
        out += slot.key();
        out += ": " + optionalText(colour(slot));
    }
    return out + ")";
}

template <typename Tag>
QVariantMap FavouriteColourRow<Tag>::toMap() const {
    // Map keys come from slot.key(), while the SQL columns use slot.column().
    QVariantMap map{{QStringLiteral("id"), variantOf(id)}};
    for (const ColourOrder& slot : ColourOrder::values()) {
        map.insert(toQString(slot.key()), variantOf(colour(slot)));
    }
    return map;
}

// The header declares these instantiations extern, so these lines provide the only definitions for
// the two tags.
template struct FavouriteColourRow<WheelColoursTag>;
template struct FavouriteColourRow<TemperatureColoursTag>;

// --- Value sets ---

std::size_t DeviceSerialsCompanion::hash() const {
    std::size_t seed = 0;
    hashField(seed, deviceSerial);
    return seed;
}

std::string DeviceSerialsCompanion::text() const {
    return "DeviceSerialsCompanion(deviceSerial: " + fieldText(deviceSerial) + ")";
}

SqlColumnValues DeviceSerialsCompanion::toColumns() const {
    SqlColumnValues out;
    addIfPresent(out, QStringLiteral("device_serial"), deviceSerial);
    return out;
}

// Unlike the row record, this value set also carries rowid, which a table accepts without
// declaring it.
std::size_t SceneIndexesCompanion::hash() const {
    std::size_t seed = 0;
    hashField(seed, sceneIndex);
    hashField(seed, zoneIndex);
    hashField(seed, serial);
    hashField(seed, isFavourite);
    hashField(seed, favouriteWheelColours);
    hashField(seed, favouriteTemperatureColours);
    hashField(seed, rowid);
    return seed;
}

std::string SceneIndexesCompanion::text() const {
    return "SceneIndexesCompanion(sceneIndex: " + fieldText(sceneIndex) +
           ", zoneIndex: " + fieldText(zoneIndex) + ", serial: " + fieldText(serial) +
           ", isFavourite: " + fieldText(isFavourite) +
           ", favouriteWheelColours: " + fieldText(favouriteWheelColours) +
           ", favouriteTemperatureColours: " + fieldText(favouriteTemperatureColours) +
           ", rowid: " + fieldText(rowid) + ")";
}

SqlColumnValues SceneIndexesCompanion::toColumns() const {
    SqlColumnValues out;
    addIfPresent(out, QStringLiteral("scene_index"), sceneIndex);
    addIfPresent(out, QStringLiteral("zone_index"), zoneIndex);
    addIfPresent(out, QStringLiteral("serial"), serial);
    addIfPresent(out, QStringLiteral("is_favourite"), isFavourite);
    addIfPresent(out, QStringLiteral("favourite_wheel_colours"), favouriteWheelColours);
    addIfPresent(out, QStringLiteral("favourite_temperature_colours"), favouriteTemperatureColours);
    addIfPresent(out, QStringLiteral("rowid"), rowid);
    return out;
}

template <typename Tag>
std::size_t FavouriteColoursCompanion<Tag>::hash() const {
    std::size_t seed = 0;
    hashField(seed, id);
    for (const ColourOrder& slot : ColourOrder::values()) {
        hashField(seed, colour(slot));
    }
    return seed;
}

template <typename Tag>
std::string FavouriteColoursCompanion<Tag>::text() const {
    std::string out(Tag::companionName);
    out += "(id: " + fieldText(id);
    for (const ColourOrder& slot : ColourOrder::values()) {
        out += ", ";
        out += slot.key();
        out += ": " + fieldText(colour(slot));
    }
    return out + ")";
}

template <typename Tag>
SqlColumnValues FavouriteColoursCompanion<Tag>::toColumns() const {
    SqlColumnValues out;
    addIfPresent(out, QStringLiteral("id"), id);
    for (const ColourOrder& slot : ColourOrder::values()) {
        addIfPresent(out, toQString(slot.column()), colour(slot));
    }
    return out;
}

template struct FavouriteColoursCompanion<WheelColoursTag>;
template struct FavouriteColoursCompanion<TemperatureColoursTag>;

// Every other field stays absent, so toColumns yields exactly one pair. For example, a slot with a
// stored none gives the pair (that slot's column, NULL), and an update with it clears just that
// slot.
FavouriteWheelColoursCompanion wheelColourCompanionFor(ColourOrder slot,
                                                       std::optional<std::int64_t> stored) {
    FavouriteWheelColoursCompanion values;
    values.colour(slot) = ColumnValue<std::optional<std::int64_t>>(stored);
    return values;
}

FavouriteTemperatureColoursCompanion temperatureColourCompanionFor(
    ColourOrder slot, std::optional<std::int64_t> stored) {
    FavouriteTemperatureColoursCompanion values;
    values.colour(slot) = ColumnValue<std::optional<std::int64_t>>(stored);
    return values;
}

// --- SqlTable ---

SqlTable::SqlTable(QString name, std::vector<SqlColumn> columns, std::vector<QString> primaryKey,
                   std::vector<QString> requiredOnInsert)
    : name_(std::move(name)),
      columns_(std::move(columns)),
      primaryKey_(std::move(primaryKey)),
      requiredOnInsert_(std::move(requiredOnInsert)) {}

// For device_serials this yields: CREATE TABLE "device_serials" ("device_serial" INTEGER NOT NULL,
// PRIMARY KEY ("device_serial")). In the palette tables, id already carries PRIMARY KEY inline, so
// no table-level key is added. SQLite allows only one primary key per table, and AUTOINCREMENT
// only on an inline INTEGER PRIMARY KEY.
QString SqlTable::createStatement() const {
    QStringList parts;
    bool inlineKey = false;
    for (const SqlColumn& column : columns_) {
        QString part = quoted(column.name) + QLatin1Char(' ') + column.type +
                       (column.nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
        if (!column.constraint.isEmpty()) {
            part += QLatin1Char(' ') + column.constraint;
            // Only a constraint that begins with "PRIMARY KEY" counts as an inline key; the
            // REFERENCES and CHECK constraints do not.
            inlineKey = inlineKey || column.constraint.startsWith(QStringLiteral("PRIMARY KEY"));
        }
        parts.append(part);
    }
    if (!inlineKey && !primaryKey_.empty()) {
        QStringList key;
        for (const QString& column : primaryKey_) {
            key.append(quoted(column));
        }
        parts.append(QStringLiteral("PRIMARY KEY (") + key.join(QStringLiteral(", ")) +
                     QLatin1Char(')'));
    }
    return QStringLiteral("CREATE TABLE ") + quoted(name_) + QStringLiteral(" (") +
           parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Column names are the only text of a statement that isn't bound. Every builder calls this check
// for every name, so an unknown name throws before any SQL is formed.
void SqlTable::requireColumn(const QString& column) const {
    // Every table here keeps its rowid.
    const bool known = column == QStringLiteral("rowid") ||
                       std::any_of(columns_.begin(), columns_.end(),
                                   [&column](const SqlColumn& c) { return c.name == column; });
    if (!known) {
        throw SqlError::invalidData("Table " + name_.toStdString() + " has no column " +
                                    column.toStdString());
    }
}

// Appends to the caller's value list, after any values already in it. An empty condition adds no
// WHERE at all, so the statement covers every row.
QString SqlTable::whereClause(const SqlColumnValues& where, QVariantList& values) const {
    if (where.empty()) {
        return QString();
    }
    QStringList terms;
    for (const auto& [column, value] : where) {
        requireColumn(column);
        terms.append(quoted(column) + QStringLiteral(" = ?"));
        values.append(value);
    }
    return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

// The required columns are checked by name before anything is built. The error does not name the
// missing column. For scene_indexes these are the four NOT NULL columns; the palette ids may be
// left out.
SqlStatement SqlTable::insertStatement(const SqlColumnValues& values) const {
    for (const QString& required : requiredOnInsert_) {
        const bool present = std::any_of(values.begin(), values.end(), [&required](const auto& v) {
            return v.first == required;
        });
        if (!present) {
            throw SqlError::invalidData("This value was required, but isn't present");
        }
    }
    SqlStatement statement;
    // With no values, a palette table gets a new row with a fresh id and all its slots NULL.
    if (values.empty()) {
        statement.sql =
            QStringLiteral("INSERT INTO ") + quoted(name_) + QStringLiteral(" DEFAULT VALUES");
        return statement;
    }
    QStringList names;
    QStringList marks;
    for (const auto& [column, value] : values) {
        requireColumn(column);
        names.append(quoted(column));
        marks.append(QStringLiteral("?"));
        statement.values.append(value);
    }
    statement.sql = QStringLiteral("INSERT INTO ") + quoted(name_) + QStringLiteral(" (") +
                    names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                    marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    return statement;
}

SqlStatement SqlTable::updateStatement(const SqlColumnValues& values,
                                       const SqlColumnValues& where) const {
    // An UPDATE with an empty SET list is not valid SQL, so an empty value set throws instead.
    if (values.empty()) {
        throw SqlError::invalidData("An update of " + name_.toStdString() + " sets no column");
    }
    SqlStatement statement;
    QStringList assignments;
    for (const auto& [column, value] : values) {
        requireColumn(column);
        assignments.append(quoted(column) + QStringLiteral(" = ?"));
        statement.values.append(value);
    }
    statement.sql = QStringLiteral("UPDATE ") + quoted(name_) + QStringLiteral(" SET ") +
                    assignments.join(QStringLiteral(", ")) + whereClause(where, statement.values);
    return statement;
}

// Lists the declared columns explicitly in declaration order, leaving out rowid, so the result
// names match resultNames(false).
SqlStatement SqlTable::selectStatement(const SqlColumnValues& where) const {
    QStringList names;
    for (const SqlColumn& column : columns_) {
        names.append(quoted(column.name));
    }
    SqlStatement statement;
    statement.sql = QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
                    QStringLiteral(" FROM ") + quoted(name_) + whereClause(where, statement.values);
    return statement;
}

// Qualifies each column as "table"."column", so columns of the same name in two joined tables stay
// apart; resultNames(true) gives the matching table.column names.
QString SqlTable::joinedSelectList() const {
    QStringList names;
    for (const SqlColumn& column : columns_) {
        names.append(quoted(name_) + QLatin1Char('.') + quoted(column.name));
    }
    return names.join(QStringLiteral(", "));
}

std::vector<QString> SqlTable::resultNames(bool prefixed) const {
    std::vector<QString> names;
    names.reserve(columns_.size());
    for (const SqlColumn& column : columns_) {
        names.push_back(resultName(column.name, prefixed));
    }
    return names;
}

// typeid on a reference to this polymorphic class gives the dynamic type, so two tables are equal
// only if they are of the same class and have the same name.
bool SqlTable::operator==(const SqlTable& other) const {
    return typeid(*this) == typeid(other) && name_ == other.name_;
}

// Hashes the name alone; equal tables always share a name, so this agrees with operator==.
std::size_t SqlTable::hash() const {
    return qHash(name_);
}

QString SqlTable::resultName(const QString& column, bool prefixed) const {
    return prefixed ? name_ + QLatin1Char('.') + column : column;
}

// A NULL reads as none. Any value that is not an integer throws instead of being converted, so a
// text "5" or a real 5.0 is an error.
std::optional<std::int64_t> SqlTable::readOptionalInteger(const SqlRow& row, const QString& column,
                                                          bool prefixed) const {
    const QVariant& value = row.value(resultName(column, prefixed));
    if (value.isNull()) {
        return std::nullopt;
    }
    const int type = value.typeId();
    if (type != QMetaType::LongLong && type != QMetaType::Int) {
        throw SqlError::invalidData("Column " + name_.toStdString() + "." + column.toStdString() +
                                    " holds a value that is not an integer");
    }
    return static_cast<std::int64_t>(value.toLongLong());
}

// Used for NOT NULL columns, where a NULL means the file does not match the declaration.
std::int64_t SqlTable::readInteger(const SqlRow& row, const QString& column, bool prefixed) const {
    const std::optional<std::int64_t> value = readOptionalInteger(row, column, prefixed);
    if (!value) {
        throw SqlError::invalidData("Column " + name_.toStdString() + "." + column.toStdString() +
                                    " is NULL, but it is declared NOT NULL");
    }
    return *value;
}

// Mirrors is_favourite's CHECK: 0 reads false, 1 reads true, and any other value, such as 2,
// throws.
bool SqlTable::readBoolean(const SqlRow& row, const QString& column, bool prefixed) const {
    const std::int64_t value = readInteger(row, column, prefixed);
    if (value != 0 && value != 1) {
        throw SqlError::invalidData("Column " + name_.toStdString() + "." + column.toStdString() +
                                    " holds " + std::to_string(value) + ", not 0 or 1");
    }
    return value == 1;
}

// --- The four tables ---

DeviceSerialsTable::DeviceSerialsTable()
    : TypedTable(QStringLiteral("device_serials"),
                 {{QStringLiteral("device_serial"), kInteger, false, QString()}},
                 {QStringLiteral("device_serial")}, {}) {}

DeviceSerial DeviceSerialsTable::map(const SqlRow& row, bool prefixed) const {
    return DeviceSerial{readInteger(row, QStringLiteral("device_serial"), prefixed)};
}

// The table name comes from the tag. The "id" key passed here is not emitted again, because
// createStatement finds the inline PRIMARY KEY.
template <typename Tag>
FavouriteColoursTable<Tag>::FavouriteColoursTable()
    : TypedTable<FavouriteColourRow<Tag>>(toQString(Tag::tableName), colourColumns(),
                                          {QStringLiteral("id")}, {}) {}

template <typename Tag>
FavouriteColourRow<Tag> FavouriteColoursTable<Tag>::map(const SqlRow& row, bool prefixed) const {
    FavouriteColourRow<Tag> out;
    // The base class depends on Tag, so its readers must be reached through this-> to be found by
    // name lookup.
    out.id = this->readInteger(row, QStringLiteral("id"), prefixed);
    for (const ColourOrder& slot : ColourOrder::values()) {
        out.colour(slot) = this->readOptionalInteger(row, toQString(slot.column()), prefixed);
    }
    return out;
}

template class FavouriteColoursTable<WheelColoursTag>;
template class FavouriteColoursTable<TemperatureColoursTag>;

// No column carries an inline key, so createStatement emits the key (serial, scene_index,
// zone_index) at the table level, in that order. serial must name a device_serials row, and each
// palette column either holds NULL or names a palette row. Only the four NOT NULL columns are
// required on insert.
SceneIndexesTable::SceneIndexesTable()
    : TypedTable(
          QStringLiteral("scene_indexes"),
          {{QStringLiteral("scene_index"), kInteger, false, QString()},
           {QStringLiteral("zone_index"), kInteger, false, QString()},
           {QStringLiteral("serial"), kInteger, false,
            QStringLiteral("REFERENCES device_serials (device_serial)")},
           {QStringLiteral("is_favourite"), kInteger, false,
            QStringLiteral("CHECK (\"is_favourite\" IN (0, 1))")},
           {QStringLiteral("favourite_wheel_colours"), kInteger, true,
            QStringLiteral("REFERENCES favourite_wheel_colours (id)")},
           {QStringLiteral("favourite_temperature_colours"), kInteger, true,
            QStringLiteral("REFERENCES favourite_temperature_colours (id)")}},
          {QStringLiteral("serial"), QStringLiteral("scene_index"), QStringLiteral("zone_index")},
          {QStringLiteral("scene_index"), QStringLiteral("zone_index"), QStringLiteral("serial"),
           QStringLiteral("is_favourite")}) {}

// Fields are read in column order; any NULL in a NOT NULL column, or an is_favourite other than 0
// or 1, throws SqlError.
SceneIndexe SceneIndexesTable::map(const SqlRow& row, bool prefixed) const {
    SceneIndexe out;
    out.sceneIndex = readInteger(row, QStringLiteral("scene_index"), prefixed);
    out.zoneIndex = readInteger(row, QStringLiteral("zone_index"), prefixed);
    out.serial = readInteger(row, QStringLiteral("serial"), prefixed);
    out.isFavourite = readBoolean(row, QStringLiteral("is_favourite"), prefixed);
    out.favouriteWheelColours =
        readOptionalInteger(row, QStringLiteral("favourite_wheel_colours"), prefixed);
    out.favouriteTemperatureColours =
        readOptionalInteger(row, QStringLiteral("favourite_temperature_colours"), prefixed);
    return out;
}

}  // namespace qr
