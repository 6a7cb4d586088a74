#pragma once
// Which foreign key an embedding follows. An embedding names a table (or a
// foreign key, or its column) and may add a hint after '!': a constraint name
// or one of the key's columns. When several keys fit, the request is refused
// as ambiguous and the answer lists the candidates and the names that choose
// one; the server never picks one silently.
//
// A table that references itself has, for each such key, a parent (the row
// the key points to, many-to-one) and children (the rows pointing here,
// one-to-many): `parent:folders!parent_id(*)` names the parent by the key's
// column, `children:folders!folders_parent_id_fkey(*)` the children by the
// key's name, and plain `folders(*)` the children when there is one key.
//
// A function of the embedding table's row answering rows of another table
// embeds like a table (`channels?select=id,get_messages(*)`).
//
// Keys may span several columns. Two tables with no key between them are
// related many-to-many through a junction table holding a key to each, both
// keys within its primary key; `films!roles(*)` names the junction.
#include <string>
#include <variant>

#include "db/SchemaCache.h"
#include "errors/Catalogue.h"

namespace tv::rest {

struct Relationship {
    const db::Table* target = nullptr;
    const db::ForeignKey* key = nullptr;   // many-to-many: the junction's key to the embedding table
    bool forward = false;                  // the key lives on the embedding table (many-to-one or one-to-one)
    std::vector<std::string> localColumns; // columns of the embedding table in the join
    std::vector<std::string> targetColumns; // columns of the embedded table in the join, paired
    bool toOne = false;                     // answered as an object (or null), else an array
    std::string cardinality;                // "many-to-one", "one-to-many", "one-to-one" or "many-to-many"
    // Many-to-many only: the junction table and its key to the embedded table.
    // Then localColumns pair with key->columns and targetColumns with junctionKey->columns.
    const db::Table* junction = nullptr;
    const db::ForeignKey* junctionKey = nullptr;
    // A computed relationship: a function taking the embedding table's row and
    // answering rows of `target` (to-one when it answers one row, or a set of
    // at most ROWS 1). No key is followed then.
    const db::Function* function = nullptr;
};

std::variant<Relationship, errors::ApiError> findRelationship(const db::SchemaCache& schema,
                                                              const db::Table& from,
                                                              const std::string& target,
                                                              const std::string& hint);

} // namespace tv::rest
