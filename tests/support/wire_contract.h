#pragma once

// The server's wire as its documentation gives it, written down as data: the members of every record
// of its answers and, per operation of the contract, what the client must send and what it gets back.
// Nothing here comes from the demo server or from the client's own decoders: a wrong table row is
// found by reading it against the documentation, never by running the code it judges.
//
// Shapes are written in a small language:
//   members := member*                      (blank separated)
//   member  := name ['?'] [':' type]        a member of no named type holds any value; '?' marks a
//                                            member a server may leave out
//   type    := i (integer) | n (real) | s (text) | m (amount text) | b (flag) | d (date) | t (date-time)
//            | ym (year-month) | ak (account key) | j (any value) | * (an object whose members are free)
//            | @Record | [type] (a list) | {members} (an object) | <type> (an object of free keys,
//              every value of that type) | =text (that text: a code a decoder looks for)
// In a query the names are the query's keys; "$list" stands for the members of a list query.

#include "api/json.h"

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::test::wire {

// A record of the server's answers.
struct Record
{
    std::string_view name;
    std::string_view members;
};

// Every record the operation tables name; the records of each family are added by its table.
void addRecords(std::span<const Record> records);

struct Node;

struct Member
{
    std::string name;
    bool optional = false;
    std::shared_ptr<const Node> type;
};

struct Node
{
    enum class Kind {
        Int,
        Real,
        Text,
        Amount,
        Flag,
        Date,
        Time,
        Month,
        AccountKey,
        Any,
        FreeObject,
        Object,
        List,
        Map,
        Literal,
    };
    Kind kind = Kind::Text;
    // The record these members belong to, for an object named by @Record; empty for an inline one.
    std::string record;
    std::vector<Member> members;
    std::shared_ptr<const Node> item;
    std::string literal;

    const Member *member(std::string_view name) const;
};

// Parses a shape (the members of an object); unknown records and bad syntax throw std::runtime_error.
std::shared_ptr<const Node> parse(std::string_view members);

// An answer (or request) in the shape: with `full` every member, otherwise only those a server must
// send. Amounts are told apart (1001.01, 1001.02 ...) so a screen check can find where each lands.
Json sample(const Node &shape, bool full);

// Where each object of a sample sits and what its shape is, to judge what a decoder reads.
struct Placed
{
    Json value;
    const Node *shape = nullptr;
    std::string path;
};
std::vector<Placed> placeObjects(const Json &value, const Node &shape, const std::string &path = {});

// Judges a value against a shape: the members it holds that the shape has not (by path), those it
// lacks that the shape requires, and members out of the shape's order. `allowed` names additions
// ("Record.member", "owner.path.member" for an object of no record, or the member's path) the check
// lets pass; `owner` (the operation) names the objects of no record.
struct Judgement
{
    std::vector<std::string> undeclared;
    std::vector<std::string> missing;
    std::vector<std::string> misordered;
    std::vector<std::string> mistyped;
    bool ok() const { return undeclared.empty() && missing.empty() && misordered.empty() && mistyped.empty(); }
    std::string text() const;
};
// With `checkTypes` a member whose shape names its type must hold a value of that type (or null): an
// integer, a number, an amount as a decimal text, a flag, a text; a member of no named type holds any.
Judgement judge(const Json &value, const Node &shape, const std::set<std::string> &allowed,
                const std::string &owner, bool checkRequired = true, bool checkOrder = false,
                bool checkTypes = false);

// Every member name a shape declares anywhere (nested records included), for reads that cannot be
// placed (an object the client made itself).
std::set<std::string> allNames(const Node &shape);

// The members the client asked for while it decoded an answer: each read is placed on the answer's
// object of the same content and judged against that object's shape; a read that cannot be placed
// is judged by its name alone. Records the reads that the shapes do not declare.
class ReadWatch
{
public:
    // The answers the operation got and their shapes, in pairs.
    ReadWatch(const std::vector<std::pair<const Json *, const Node *>> &answers, std::string owner,
              std::set<std::string> allowed);
    ~ReadWatch();
    ReadWatch(const ReadWatch &) = delete;
    ReadWatch &operator=(const ReadWatch &) = delete;

    // "Record.member" (or "path.member" for an inline object) of every undeclared read, once each.
    const std::set<std::string> &undeclared() const { return m_undeclared; }
    // Every read, as "Record.member", placed or not.
    const std::set<std::string> &seen() const { return m_seen; }

private:
    static void onRead(void *self, const Json &obj, std::string_view key);
    void read(const Json &obj, std::string_view key);

    std::string m_owner;
    std::vector<Placed> m_objects;
    std::set<std::string> m_names;
    std::set<std::string> m_allowed;
    std::set<std::string> m_undeclared;
    std::set<std::string> m_seen;
    const Json *m_last = nullptr;
    std::vector<const Placed *> m_lastPlaces;
};

// The label of an object's shape for messages and additions: its record, else the owner and its path.
std::string shapeLabel(const Node &shape, const std::string &path, const std::string &owner);

} // namespace orv::test::wire
