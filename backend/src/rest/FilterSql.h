#pragma once
// The SQL of filters and orderings over one table: columns (with JSON paths)
// checked against the schema cache and quoted, operators from a fixed table,
// values bound.
#include <string>
#include <variant>
#include <vector>

#include "db/SchemaCache.h"
#include "errors/Catalogue.h"
#include "rest/QueryParams.h"
#include "rest/SqlBuilder.h"

namespace tv::rest {

struct ColumnSql {
    std::string sql;  // alias."column" with its JSON path applied
    std::string type; // the expression's type: the column's, or jsonb / text after a path
    bool isArray = false;
};

errors::ApiError undefinedColumn(const std::string& table, const std::string& column); // 42703 400

std::variant<ColumnSql, errors::ApiError> columnSql(const db::Table& table, const std::string& column,
                                                    const JsonPath& path, const std::string& alias,
                                                    SqlBuilder& sql);

// The conditions joined with AND (empty text when there are none).
std::variant<std::string, errors::ApiError> conditionsSql(const db::Table& table,
                                                          const std::vector<Condition>& where,
                                                          const std::string& alias, SqlBuilder& sql);

// " ORDER BY ..." or empty text. A term naming a to-one embedding orders by that row's column
// (null when there is none), read under the caller's rules.
std::variant<std::string, errors::ApiError> orderSql(const db::SchemaCache& schema, const db::Table& table,
                                                     const std::vector<OrderTerm>& order,
                                                     const std::string& alias, SqlBuilder& sql);

} // namespace tv::rest
