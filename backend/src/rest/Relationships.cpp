/*
 * Resolves one embedding name, with its optional hint, to the single join between two tables that
 * it stands for. Without a hint, a function of the row is tried first and ends the search.
 * Otherwise keys held by the embedding table, keys pointing at it and junction tables add
 * candidates, which the hint or a default for self-references then narrows. One survivor is
 * returned; none or several become an error. Results hold plain pointers to the tables, keys and
 * functions found, so those must outlive them.
 */
#include "rest/Relationships.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

namespace tv::rest {

namespace {

// A row holding the key points to at most one target row, so toOne is fixed at true and uniqueness
// changes only the cardinality word. The initializer is positional: reordering the fields of
// Relationship would break it here and in the two builders below.
Relationship forwardOf(const db::Table& from, const db::Table& target, const db::ForeignKey& fk) {
    bool oneToOne = from.isUnique(fk.columns);
    Relationship r{
        &target, &fk, true, fk.columns, fk.targetColumns, true, oneToOne ? "one-to-one" : "many-to-one"};
    return r;
}

// Here `target` holds the key, so the column lists swap sides. Only when its key columns are
// unique can at most one row point back, which makes the answer an object instead of an array.
Relationship reverseOf(const db::Table& target, const db::ForeignKey& fk) {
    bool oneToOne = target.isUnique(fk.columns);
    Relationship r{
        &target, &fk, false, fk.targetColumns, fk.columns, oneToOne, oneToOne ? "one-to-one" : "one-to-many"};
    return r;
}

Relationship throughJunction(const db::Table& junction, const db::ForeignKey& toFrom, const db::Table& target,
                             const db::ForeignKey& toTarget) {
    Relationship r{&target, &toFrom,       false, toFrom.targetColumns, toTarget.targetColumns,
                   false,   "many-to-many"};
    r.junction = &junction;
    r.junctionKey = &toTarget;
    return r;
}

// Order does not matter: (b, a) lies within the key (a, b, c). An empty `columns` also passes.
bool within(const std::vector<std::string>& columns, const std::vector<std::string>& key) {
    return std::all_of(columns.begin(), columns.end(), [&](const std::string& c) {
        return std::find(key.begin(), key.end(), c) != key.end();
    });
}

bool mentions(const std::vector<std::string>& columns, const std::string& name) {
    return std::find(columns.begin(), columns.end(), name) != columns.end();
}

std::string columnList(const std::vector<std::string>& columns) {
    std::string out;
    for (const auto& c : columns)
        out += (out.empty() ? "" : ", ") + c;
    return out;
}

// A junction linking a table to itself is left out, because there both sides come from two
// different keys and the parent and children rule does not apply.
bool selfReference(const Relationship& r, const db::Table& from) {
    return !r.junction && r.target->name == from.name && r.target->schema == from.schema;
}

// The name that chooses this relationship alone, for the ambiguity hint.
std::string choice(const Relationship& r, const db::Table& from) {
    if (r.junction)
        return r.target->name + "!" + r.junction->name;
    // The key's name would select the children in chosenBy, so the parent side has to be offered
    // by a column.
    if (selfReference(r, from) && r.forward)
        return r.target->name + "!" + r.key->columns.front();
    return r.target->name + "!" + r.key->name;
}

bool chosenBy(const Relationship& r, const db::Table& from, const std::string& hint) {
    if (r.junction)
        return hint == r.junction->name || hint == r.key->name || hint == r.junctionKey->name;
    bool byName = hint == r.key->name,
         byColumn = mentions(r.key->columns, hint) || mentions(r.key->targetColumns, hint);
    // Both sides of a self-reference share one key: its column names the
    // parent, its name the children.
    if (selfReference(r, from))
        return r.forward ? mentions(r.key->columns, hint) : byName;
    return byName || byColumn;
}

// Builds one entry of the ambiguity details; a junction is described by its two keys, other joins
// by their paired columns.
nlohmann::json describe(const Relationship& r, const db::Table& from) {
    std::string relationship;
    if (r.junction) {
        relationship = r.junction->name + " using " + r.key->name + "(" + columnList(r.key->columns) +
                       ") and " + r.junctionKey->name + "(" + columnList(r.junctionKey->columns) + ")";
    } else {
        // The embedding table first, whichever side holds the key.
        relationship = r.key->name + " using " + from.name + "(" + columnList(r.localColumns) + ") and " +
                       r.target->name + "(" + columnList(r.targetColumns) + ")";
    }
    return {{"cardinality", r.cardinality},
            {"embedding", from.name + " with " + r.target->name},
            {"relationship", relationship}};
}

} // namespace

std::variant<Relationship, errors::ApiError> findRelationship(const db::SchemaCache& schema,
                                                              const db::Table& from,
                                                              const std::string& target,
                                                              const std::string& hint) {
    if (const db::Function* f = hint.empty() ? schema.rowFunction(from, target) : nullptr)
        if (const db::Table* rows = schema.table(f->schema, f->resultTable)) {
            // `key` stays null in this result. Returning at once keeps it out of the candidates,
            // whose `key` is dereferenced by the steps below.
            Relationship r;
            r.target = rows;
            r.function = f;
            r.toOne = !f->returnsSet || f->rowsEstimate == 1;
            r.cardinality = r.toOne ? "one-to-one" : "one-to-many";
            return r;
        }
    std::vector<Relationship> candidates;
    // Keys of the embedding table: named by the target table, the key's name or its (single) column.
    for (const auto& fk : from.foreignKeys) {
        const db::Table* t = schema.table(from.schema, fk.targetTable);
        // A column of a composite key does not name the key here; it can still serve as a hint.
        bool byColumn = fk.columns.size() == 1 && target == fk.columns.front();
        if (t && (target == t->name || target == fk.name || byColumn))
            candidates.push_back(forwardOf(from, *t, fk));
    }
    // Null when the name is that of a key or column. When it names the embedding table itself,
    // each self-referencing key is added a second time, now in reverse.
    const db::Table* t = schema.table(from.schema, target);
    // Keys of the target table pointing here: named by the target table.
    if (t)
        for (const auto& fk : t->foreignKeys)
            if (fk.targetTable == from.name)
                candidates.push_back(reverseOf(*t, fk));
    // A key of another table pointing here, named by its constraint name
    // (`first_friend_of:best_friends_first_user_fkey(*)`): the rows holding it.
    if (!t)
        for (const db::Table* other : schema.tables(from.schema))
            if (other->name != from.name)
                for (const auto& fk : other->foreignKeys)
                    if (fk.name == target && fk.targetTable == from.name)
                        candidates.push_back(reverseOf(*other, fk));
    // Junction tables with a key to each side inside their primary key.
    if (t)
        for (const db::Table* j : schema.tables(from.schema))
            for (const auto& toFrom : j->foreignKeys)
                for (const auto& toTarget : j->foreignKeys)
                    if (&toFrom != &toTarget && toFrom.targetTable == from.name &&
                        toTarget.targetTable == t->name && within(toFrom.columns, j->primaryKey) &&
                        within(toTarget.columns, j->primaryKey))
                        candidates.push_back(throughJunction(*j, toFrom, *t, toTarget));

    // A hint replaces the self-reference default below, so `folders!parent_id` still reaches the
    // parent.
    if (!hint.empty()) {
        std::vector<Relationship> matching;
        for (const auto& r : candidates)
            if (chosenBy(r, from, hint))
                matching.push_back(r);
        candidates = std::move(matching);
    } else if (t && target == from.name) {
        // One self-reference named by the table: the rows that point here.
        std::vector<Relationship> direct;
        for (const auto& r : candidates)
            if (!r.junction)
                direct.push_back(r);
        // One self-referencing key gives exactly two candidates, forward and reverse, and the
        // reverse one is kept. Two such keys give four, and a junction adds more, so those cases
        // stay ambiguous.
        if (direct.size() == 2 && direct[0].key == direct[1].key && candidates.size() == 2)
            candidates = {direct[0].forward ? direct[1] : direct[0]};
    }

    // A key carried over to a view yields to the table's own key it copies.
    if (candidates.size() > 1 && std::any_of(candidates.begin(), candidates.end(),
                                             [](const Relationship& r) { return !r.key->throughView; }))
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [](const Relationship& r) { return r.key->throughView; }),
                         candidates.end());
    if (candidates.empty())
        return errors::unknownRelationship(from.name, hint.empty() ? target : target + "!" + hint,
                                           from.schema);
    if (candidates.size() == 1)
        return candidates.front();
    // Each candidate left adds a description and a quoted name, giving for example
    // `'people!author_fkey', 'people!editor_fkey'`.
    nlohmann::json details = nlohmann::json::array();
    std::string choices;
    for (const auto& r : candidates) {
        details.push_back(describe(r, from));
        choices += (choices.empty() ? "'" : ", '") + choice(r, from) + "'";
    }
    return errors::ambiguousRelationship(from.name, target, details, choices);
}

} // namespace tv::rest
