#pragma once
// Collects the bound values of one statement as it is built: each value
// becomes $n in the text, never part of it.
#include <string>
#include <vector>

#include "db/Pool.h"

namespace tv::rest {

class SqlBuilder {
public:
    std::string bind(db::Param value) {
        params.push_back(std::move(value));
        return "$" + std::to_string(params.size());
    }
    // A fresh table alias for a subquery.
    std::string alias() { return "_e" + std::to_string(++aliases_); }
    std::vector<db::Param> params;

private:
    int aliases_ = 0;
};

} // namespace tv::rest
