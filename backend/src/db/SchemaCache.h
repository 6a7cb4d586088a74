#pragma once
// What the exposed schemas hold: tables with their columns, keys and foreign
// keys, and callable functions. Every identifier in a request is checked
// against this before any SQL is built. Names are looked up per schema; the
// one-argument lookups read "public".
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
    std::string
        defaultExpr; // the column default as the catalogue prints it (an identity: its nextval), or empty
};

struct ForeignKey {
    std::string name;                       // constraint name
    std::vector<std::string> columns;       // in the key's order (several for a composite key)
    std::string targetTable;                // in the same schema
    std::vector<std::string> targetColumns; // paired with columns
    bool throughView = false;               // a base table's key carried over to a view of it
};

struct Table {
    std::string name;
    std::vector<Column> columns;
    std::vector<std::string> primaryKey;
    std::vector<ForeignKey> foreignKeys;
    bool insertable = true;
    std::string schema = "public";
    std::vector<std::vector<std::string>> uniqueKeys; // column sets of unique indexes
    bool hasRowAddress = true;                        // its rows have a ctid (a view's do not)
    const Column* column(const std::string& name) const;
    // Whether no two rows share values of these columns (they hold the primary
    // key or a unique key): a foreign key on them is one-to-one.
    bool isUnique(const std::vector<std::string>& columns) const;
};

struct FunctionArg {
    std::string name; // empty: an unnamed parameter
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
    std::string schema = "public";
    std::vector<Column> resultColumns; // the named columns of a row result
    std::string resultTable;           // the table whose row type it answers, or empty
    double rowsEstimate = 0;           // ROWS of a set-returning function (1: at most one row)
    // Whether /rpc may call it: every parameter is named, or exactly one is not and the first
    // parameter is of a type a whole request body can be (json, jsonb, text, xml, bytea).
    bool callable = true;

    // Parameters without a default, the first ones.
    std::size_t requiredCount() const { return args.size() - static_cast<std::size_t>(defaultCount); }
    // One unnamed parameter: the call passes it the request body whole.
    bool takesWholeBody() const { return args.size() == 1 && args.front().name.empty(); }
};

class SchemaCache {
public:
    // Reads the given schemas; answers an error text on failure.
    std::optional<std::string> load(const std::string& uri, const std::vector<std::string>& schemas);
    // Builds a cache from values (unit tests).
    void add(Table table);
    void add(Function function);

    const Table* table(const std::string& name) const { return table("public", name); }
    const Table* table(const std::string& schema, const std::string& name) const;
    // Every function of one name (overloads), callable or not, in the order they were created.
    std::vector<const Function*> functions(const std::string& schema, const std::string& name) const;
    // The names of one schema's callable functions, sorted.
    std::vector<std::string> callableFunctionNames(const std::string& schema) const;
    // A computed field of a table: a function of that name taking one row of the table and
    // answering one plain value; nullptr when there is none.
    const Function* computedField(const Table& of, const std::string& name) const;
    // A function taking one row of `of` and answering rows of a table of the
    // same schema (a computed relationship), by name; overloads for other
    // tables are told apart by the table they take.
    const Function* rowFunction(const Table& of, const std::string& name) const;
    // Every table of one schema, by name.
    std::vector<const Table*> tables(const std::string& schema) const;
    std::size_t tableCount() const { return tables_.size(); }
    std::size_t functionCount() const;

private:
    std::map<std::pair<std::string, std::string>, Table> tables_;                    // (schema, name)
    std::map<std::pair<std::string, std::string>, std::vector<Function>> functions_; // (schema, name)
    std::vector<Function> rowFunctions_;
};

} // namespace tv::db
