#pragma once
// What the public schema holds: tables with their columns, keys and foreign
// keys, and callable functions. Every identifier in a request is checked
// against this before any SQL is built.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tv::db {

struct Column {
    std::string name;
    std::string type; // format_type() text from the catalogue, safe to paste as a cast
    bool isTimestamp = false;
    bool isArray = false;
    std::string defaultExpr; // the column default as the catalogue prints it, or empty
};

struct ForeignKey {
    std::string name;   // constraint name
    std::string column; // single-column keys only
    std::string targetTable;
    std::string targetColumn;
};

struct Table {
    std::string name;
    std::vector<Column> columns;
    std::vector<std::string> primaryKey;
    std::vector<ForeignKey> foreignKeys;
    bool insertable = true;
    const Column* column(const std::string& name) const;
};

struct FunctionArg {
    std::string name;
    std::string type;
};

struct Function {
    std::string name;
    std::vector<FunctionArg> args;
    int defaultCount = 0; // the last N args may be omitted
    bool returnsSet = false;
    bool returnsVoid = false;
    bool returnsScalar = true; // false: rows with named columns
    bool isVolatile = true;
};

class SchemaCache {
public:
    // Answers an error text on failure.
    std::optional<std::string> load(const std::string& uri);
    // Builds a cache from values (unit tests).
    void add(Table table);
    void add(Function function);

    const Table* table(const std::string& name) const;
    const Function* function(const std::string& name) const;
    std::size_t tableCount() const { return tables_.size(); }
    std::size_t functionCount() const { return functions_.size(); }

private:
    std::map<std::string, Table> tables_;
    std::map<std::string, Function> functions_;
};

} // namespace tv::db
