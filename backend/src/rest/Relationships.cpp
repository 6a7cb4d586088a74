#include "rest/Relationships.h"

#include <nlohmann/json.hpp>
#include <vector>

namespace tv::rest {

namespace {

Relationship forwardOf(const db::Table& from, const db::Table& target, const db::ForeignKey& fk) {
    bool oneToOne = from.isUnique(fk.column);
    return {&target, &fk, true, fk.column, fk.targetColumn, true, oneToOne ? "one-to-one" : "many-to-one"};
}

Relationship reverseOf(const db::Table& target, const db::ForeignKey& fk) {
    bool oneToOne = target.isUnique(fk.column);
    return {
        &target, &fk, false, fk.targetColumn, fk.column, oneToOne, oneToOne ? "one-to-one" : "one-to-many"};
}

bool selfReference(const Relationship& r, const db::Table& from) {
    return r.target->name == from.name && r.target->schema == from.schema;
}

// The name that chooses this relationship alone, for the ambiguity hint.
std::string choice(const Relationship& r, const db::Table& from) {
    if (selfReference(r, from) && r.forward)
        return r.target->name + "!" + r.key->column;
    return r.target->name + "!" + r.key->name;
}

} // namespace

std::variant<Relationship, errors::ApiError> findRelationship(const db::SchemaCache& schema,
                                                              const db::Table& from,
                                                              const std::string& target,
                                                              const std::string& hint) {
    std::vector<Relationship> candidates;
    // Keys of the embedding table: named by the target table, the key's name or its column.
    for (const auto& fk : from.foreignKeys) {
        const db::Table* t = schema.table(from.schema, fk.targetTable);
        if (t && (target == t->name || target == fk.name || target == fk.column))
            candidates.push_back(forwardOf(from, *t, fk));
    }
    // Keys of the target table pointing here: named by the target table.
    if (const db::Table* t = schema.table(from.schema, target))
        for (const auto& fk : t->foreignKeys)
            if (fk.targetTable == from.name)
                candidates.push_back(reverseOf(*t, fk));

    if (!hint.empty()) {
        std::vector<Relationship> matching;
        for (const auto& r : candidates) {
            bool byName = hint == r.key->name,
                 byColumn = hint == r.key->column || hint == r.key->targetColumn;
            // Both sides of a self-reference share one key: its column names the
            // parent, its name the children.
            if (selfReference(r, from) ? (r.forward ? hint == r.key->column : byName) : (byName || byColumn))
                matching.push_back(r);
        }
        candidates = std::move(matching);
    } else if (candidates.size() == 2 && candidates[0].key == candidates[1].key &&
               selfReference(candidates[0], from) && target == from.name) {
        // One self-reference named by the table: the rows that point here.
        candidates = {candidates[0].forward ? candidates[1] : candidates[0]};
    }

    if (candidates.empty())
        return errors::unknownRelationship(from.name, hint.empty() ? target : target + "!" + hint,
                                           from.schema);
    if (candidates.size() == 1)
        return candidates.front();
    nlohmann::json details = nlohmann::json::array();
    std::string choices;
    for (const auto& r : candidates) {
        const auto& owner = r.forward ? from.name : r.target->name;
        const auto& referenced = r.forward ? r.target->name : from.name;
        details.push_back({{"cardinality", r.cardinality},
                           {"embedding", from.name + " with " + r.target->name},
                           {"relationship", r.key->name + " using " + owner + "(" + r.key->column + ") and " +
                                                referenced + "(" + r.key->targetColumn + ")"}});
        choices += (choices.empty() ? "'" : ", '") + choice(r, from) + "'";
    }
    return errors::ambiguousRelationship(from.name, target, details, choices);
}

} // namespace tv::rest
