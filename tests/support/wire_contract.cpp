/*
 * Turns a compact text notation for JSON shapes into Node trees, then uses those trees to build
 * sample answers, to judge real JSON against a shape, and to watch which members a decoder asks
 * for. Record texts are registered first through addRecords and are parsed only when a shape
 * refers to them with "@name"; the parsed nodes are kept for the whole process and shared between
 * shapes. The judging and the watching name a finding in the same way, through shapeLabel, so one
 * set of allowed names can serve both. A watch is active from its constructor to its destructor
 * and compares the objects read with the places found in the answers it was given.
 */
#include "wire_contract.h"

#include "api/json_rules.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace orv::test::wire {

namespace {

// The record texts by name. A static inside a function is built on first use, so records can be
// registered even while other static objects are still being initialised.
std::map<std::string, std::string, std::less<>> &records()
{
    static std::map<std::string, std::string, std::less<>> all;
    return all;
}

// The records already parsed. Once a name is here its text is not read again, so registering a new
// text under that name later does not change the shapes.
std::map<std::string, std::shared_ptr<const Node>, std::less<>> &parsedRecords()
{
    static std::map<std::string, std::shared_ptr<const Node>, std::less<>> all;
    return all;
}

// The members every page's envelope and every list query hold, under one name each.
std::string expanded(std::string_view text)
{
    static const std::pair<std::string_view, std::string_view> macros[] = {
        {"$page", "page:i per_page:i total:i page_totals?:{} totals?:{} as_of?:t"},
        {"$list", "page:i per_page:i q? filter[date][gte]? filter[date][lte]? filter[status]? sort?"},
    };
    // The search resumes behind the inserted text, so a macro's own members are not expanded
    // again.
    std::string out(text);
    for (const auto &[name, members] : macros)
        for (std::size_t at = out.find(name); at != std::string::npos; at = out.find(name, at + members.size()))
            out.replace(at, name.size(), members);
    return out;
}

class Parser
{
public:
    explicit Parser(std::string_view text) : m_own(expanded(text)), m_text(m_own) {}

    // Reads members until `end`, which it consumes; an `end` of 0 means the whole text is the
    // object, as for a record or a top-level shape. With 0, a stray "}" is not skipped: it reaches
    // member() and fails there as a member without a name.
    std::shared_ptr<Node> members(char end)
    {
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::Object;
        for (;;) {
            blanks();
            if (atEnd()) {
                if (end)
                    fail("unclosed object");
                return node;
            }
            if (m_text[m_at] == end) {
                ++m_at;
                return node;
            }
            Member m = member();
            // A member named again replaces the first (a page's own totals over the envelope's).
            const auto same = std::find_if(node->members.begin(), node->members.end(),
                                           [&m](const Member &e) { return e.name == m.name; });
            // The replacement takes the place of the first mention, and that place is the one the
            // order check later counts from.
            if (same != node->members.end())
                *same = std::move(m);
            else
                node->members.push_back(std::move(m));
        }
    }

private:
    // Reads name, optional "?" and optional ":type". So "totals?:{}" is an optional object without
    // declared members, and "sort?" is optional and of any type. Brackets belong to the name,
    // which keeps "filter[date][gte]" in one piece.
    Member member()
    {
        Member m;
        const std::size_t start = m_at;
        while (!atEnd() && m_text[m_at] != '?' && m_text[m_at] != ':' && m_text[m_at] != ' ' &&
               m_text[m_at] != '\n' && m_text[m_at] != '}')
            ++m_at;
        m.name = std::string(m_text.substr(start, m_at - start));
        if (m.name.empty())
            fail("member without a name");
        if (!atEnd() && m_text[m_at] == '?') {
            m.optional = true;
            ++m_at;
        }
        if (!atEnd() && m_text[m_at] == ':') {
            ++m_at;
            m.type = type();
        } else {
            auto any = std::make_shared<Node>();
            any->kind = Node::Kind::Any;
            m.type = any;
        }
        return m;
    }

    // The first character picks the kind: a record, list, map, inline object, literal or free
    // object; anything else must be one of the short type words. Containers call back into type(),
    // so "[<i>]" gives a list of maps of whole numbers.
    std::shared_ptr<const Node> type()
    {
        if (atEnd())
            fail("type expected");
        const char c = m_text[m_at];
        if (c == '@') {
            ++m_at;
            const std::string name = word();
            return recordNode(name);
        }
        if (c == '[') {
            ++m_at;
            auto list = std::make_shared<Node>();
            list->kind = Node::Kind::List;
            list->item = type();
            expect(']');
            return list;
        }
        if (c == '<') {
            ++m_at;
            auto map = std::make_shared<Node>();
            map->kind = Node::Kind::Map;
            map->item = type();
            expect('>');
            return map;
        }
        if (c == '{') {
            ++m_at;
            return members('}');
        }
        if (c == '=') {
            ++m_at;
            auto literal = std::make_shared<Node>();
            literal->kind = Node::Kind::Literal;
            literal->literal = word();
            return literal;
        }
        if (c == '*') {
            ++m_at;
            auto free = std::make_shared<Node>();
            free->kind = Node::Kind::FreeObject;
            return free;
        }
        static const std::map<std::string, Node::Kind, std::less<>> kinds{
            {"i", Node::Kind::Int},     {"n", Node::Kind::Real},   {"s", Node::Kind::Text},
            {"m", Node::Kind::Amount},  {"b", Node::Kind::Flag},   {"d", Node::Kind::Date},
            {"t", Node::Kind::Time},    {"ym", Node::Kind::Month}, {"ak", Node::Kind::AccountKey},
            {"j", Node::Kind::Any},
        };
        const std::string name = word();
        const auto it = kinds.find(name);
        if (it == kinds.end())
            fail("unknown type " + name);
        auto node = std::make_shared<Node>();
        node->kind = it->second;
        return node;
    }

    // Returns the shared node of a record, parsing its text at the first reference. The name stays
    // on the node and becomes its label in findings.
    static std::shared_ptr<const Node> recordNode(const std::string &name)
    {
        auto &parsed = parsedRecords();
        if (const auto it = parsed.find(name); it != parsed.end())
            return it->second;
        const auto found = records().find(name);
        if (found == records().end())
            throw std::runtime_error("unknown record " + name);
        // A record that holds itself (a tree) would recurse for ever: its inner copy is a free object.
        auto placeholder = std::make_shared<Node>();
        placeholder->kind = Node::Kind::FreeObject;
        placeholder->record = name;
        // Stored before the text is parsed, so that a reference back to this name finds it and
        // stops. With two records that hold each other, the one parsed second keeps this free
        // object inside its stored node, so the depth of such shapes depends on which was asked
        // for first.
        parsed[name] = placeholder;
        Parser inner(found->second);
        std::shared_ptr<Node> node = inner.members(0);
        node->record = name;
        parsed[name] = node;
        return node;
    }

    // Stops before a closing bracket without consuming it, so that in "[i]" the word is "i" and
    // expect() still finds the "]".
    std::string word()
    {
        const std::size_t start = m_at;
        while (!atEnd() && m_text[m_at] != ' ' && m_text[m_at] != '\n' && m_text[m_at] != ']' &&
               m_text[m_at] != '>' && m_text[m_at] != '}')
            ++m_at;
        return std::string(m_text.substr(start, m_at - start));
    }

    void expect(char c)
    {
        if (atEnd() || m_text[m_at] != c)
            fail(std::string("expected ") + c);
        ++m_at;
    }

    void blanks()
    {
        while (!atEnd() && (m_text[m_at] == ' ' || m_text[m_at] == '\n'))
            ++m_at;
    }

    bool atEnd() const { return m_at >= m_text.size(); }

    // The position counts in the text after the macros were expanded, which is also the text shown
    // in the message.
    [[noreturn]] void fail(const std::string &what) const
    {
        throw std::runtime_error(what + " at " + std::to_string(m_at) + " in: " + std::string(m_text));
    }

    // Must stay declared before m_text: members are initialised in this order, and the view points
    // into this string.
    std::string m_own;
    std::string_view m_text;
    std::size_t m_at = 0;
};

// Builds a value for a shape. The counter grows with every value, containers included, so that
// members of the same kind mostly differ and a mix-up shows. For "id:i name:s" the object itself
// takes 1, id becomes 102 and name becomes "name-3".
struct Sampler
{
    // When false, optional members are left out and lists get one item instead of two.
    bool full = true;
    int counter = 0;

    Json value(const Node &node, const std::string &name)
    {
        ++counter;
        switch (node.kind) {
        case Node::Kind::Int:
            return 100 + counter;
        case Node::Kind::Real:
            return 2.5 + counter;
        case Node::Kind::Text:
            return name + "-" + std::to_string(counter);
        case Node::Kind::Amount: {
            // Two digits of cents: a counter of 7 gives "1007.07".
            const int cents = counter % 100;
            return std::to_string(1000 + counter) + "." + (cents < 10 ? "0" : "") + std::to_string(cents);
        }
        case Node::Kind::Flag:
            return true;
        case Node::Kind::Date:
            // The remainder plus one stays within 1 to 28, so the day exists in any month; a
            // counter of 8 gives "09".
            return "2025-03-" + std::string(counter % 28 + 1 < 10 ? "0" : "") + std::to_string(counter % 28 + 1);
        case Node::Kind::Time:
            return "2025-03-05T10:" + std::string(counter % 60 < 10 ? "0" : "") + std::to_string(counter % 60) +
                   ":00+05:00";
        case Node::Kind::Month:
            return "2025-03";
        case Node::Kind::AccountKey:
            return "bank:" + std::to_string(counter);
        case Node::Kind::Any:
            return name + "-" + std::to_string(counter);
        case Node::Kind::FreeObject: {
            Json o = Json::object();
            o["note"] = "free-" + std::to_string(counter);
            return o;
        }
        case Node::Kind::Object:
            return object(node);
        case Node::Kind::List: {
            Json a = Json::array();
            a.push_back(value(*node.item, name));
            if (full)
                a.push_back(value(*node.item, name));
            return a;
        }
        case Node::Kind::Map: {
            Json o = Json::object();
            o[name + "-key"] = value(*node.item, name);
            return o;
        }
        case Node::Kind::Literal:
            return node.literal;
        }
        return nullptr;
    }

    Json object(const Node &node)
    {
        Json o = Json::object();
        for (const Member &m : node.members)
            if (full || !m.optional)
                o[m.name] = value(*m.type, m.name);
        return o;
    }
};

// Lists the objects inside `value` together with the shape and path each one has. Paths read like
// "lines[].tags.*": "[]" stands for any item and ".*" for any key of a map. A value that is not of
// its shape's kind is passed over without a word. The entries point to the nodes, so the shape
// must outlive them.
void place(const Json &value, const Node &shape, const std::string &path, std::vector<Placed> &out)
{
    switch (shape.kind) {
    case Node::Kind::Object:
        if (!value.is_object())
            return;
        out.push_back({value, &shape, path});
        for (const Member &m : shape.members) {
            const auto it = value.find(m.name);
            if (it != value.end())
                place(*it, *m.type, path.empty() ? m.name : path + "." + m.name, out);
        }
        return;
    case Node::Kind::List:
        if (value.is_array())
            for (const Json &e : value)
                place(e, *shape.item, path + "[]", out);
        return;
    case Node::Kind::Map:
        if (!value.is_object())
            return;
        // A map's keys are free: whatever a decoder asks of it is declared.
        out.push_back({value, &shape, path});
        for (auto it = value.begin(); it != value.end(); ++it)
            place(it.value(), *shape.item, path + ".*", out);
        return;
    case Node::Kind::FreeObject:
        if (value.is_object())
            out.push_back({value, &shape, path});
        return;
    default:
        return;
    }
}

void names(const Node &shape, std::set<std::string> &out, std::set<const Node *> &seen)
{
    // Records are shared nodes, so one used by several members is walked only once.
    if (!seen.insert(&shape).second)
        return;
    for (const Member &m : shape.members) {
        out.insert(m.name);
        names(*m.type, out, seen);
    }
    if (shape.item)
        names(*shape.item, out, seen);
}

// Whether the JSON kind suits the declared type. Dates, times, months, amounts and account keys
// need only be strings; their format is not looked at.
bool typeFits(const Node &type, const Json &value)
{
    // Null fits every type, literals included.
    if (value.is_null())
        return true;
    switch (type.kind) {
    case Node::Kind::Int:
        return value.is_number_integer();
    case Node::Kind::Real:
        return value.is_number();
    case Node::Kind::Flag:
        return value.is_boolean();
    case Node::Kind::Amount:
    case Node::Kind::Text:
    case Node::Kind::Date:
    case Node::Kind::Time:
    case Node::Kind::Month:
    case Node::Kind::AccountKey:
        return value.is_string();
    case Node::Kind::Literal:
        return value.is_string() && value.get<std::string>() == type.literal;
    case Node::Kind::Object:
    case Node::Kind::FreeObject:
    case Node::Kind::Map:
        return value.is_object();
    case Node::Kind::List:
        return value.is_array();
    case Node::Kind::Any:
        return true;
    }
    return true;
}

// Walks value and shape together and adds to `out`. A value of the wrong kind ends the walk here
// without a finding; where types are checked, the object holding it has already reported it as
// mistyped.
void judgeInto(const Json &value, const Node &shape, const std::set<std::string> &allowed, bool required,
               bool order, bool types, const std::string &path, const std::string &owner, Judgement &out)
{
    switch (shape.kind) {
    case Node::Kind::Object: {
        if (!value.is_object())
            return;
        const std::string label = shapeLabel(shape, path, owner);
        std::size_t lastIndex = 0;
        std::string lastName;
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::string &key = it.key();
            std::size_t index = 0;
            const Member *m = nullptr;
            for (; index < shape.members.size(); ++index)
                if (shape.members[index].name == key) {
                    m = &shape.members[index];
                    break;
                }
            const std::string where = path.empty() ? key : path + "." + key;
            if (!m) {
                // An exception can be given in two ways. For member qty of a record Line under
                // "lines", "Line.qty" excuses it wherever that record stands, "lines[].qty" only
                // at this path.
                if (!allowed.count(label + "." + key) && !allowed.count(where))
                    out.undeclared.push_back(label + "." + key);
                // An undeclared member has no declared position, so it leaves the order check
                // untouched.
                continue;
            }
            // Each member is compared with the declared one just before it, not with the furthest
            // so far. With a, b, c declared, the answer c, a, b gives one finding, "a after c"; b
            // then follows a correctly.
            if (order && !lastName.empty() && index < lastIndex)
                out.misordered.push_back(label + "." + key + " after " + lastName);
            lastIndex = index;
            lastName = key;
            if (types && !typeFits(*m->type, it.value()) && !allowed.count(label + "." + key) && !allowed.count(where))
                out.mistyped.push_back(label + "." + key + " = " + it.value().dump());
            judgeInto(it.value(), *m->type, allowed, required, order, types, where, owner, out);
        }
        // Only presence counts: a required member that is null is not missing. The allowed names
        // are not consulted here.
        if (required)
            for (const Member &m : shape.members)
                if (!m.optional && !value.contains(m.name))
                    out.missing.push_back(label + "." + m.name);
        return;
    }
    case Node::Kind::List:
        if (value.is_array())
            for (const Json &e : value)
                judgeInto(e, *shape.item, allowed, required, order, types, path + "[]", owner, out);
        return;
    case Node::Kind::Map:
        if (value.is_object())
            for (auto it = value.begin(); it != value.end(); ++it)
                judgeInto(it.value(), *shape.item, allowed, required, order, types, path + ".*", owner, out);
        return;
    default:
        return;
    }
}

} // namespace

// The pointer leads into this node's member list; null when the name is not declared.
const Member *Node::member(std::string_view name) const
{
    for (const Member &m : members)
        if (m.name == name)
            return &m;
    return nullptr;
}

// A name given again replaces the earlier text, but only has effect if that record has not been
// parsed yet. Texts are merely stored here, so a mistake in one shows at the first parse that
// refers to it.
void addRecords(std::span<const Record> list)
{
    for (const Record &r : list)
        records()[std::string(r.name)] = std::string(r.members);
}

// Throws std::runtime_error on a malformed text or an unknown record. The outer node has no record
// name, so findings in it are labelled by owner and path.
std::shared_ptr<const Node> parse(std::string_view members)
{
    Parser p(members);
    return p.members(0);
}

Json sample(const Node &shape, bool full)
{
    Sampler s;
    s.full = full;
    return s.value(shape, "value");
}

std::vector<Placed> placeObjects(const Json &value, const Node &shape, const std::string &path)
{
    std::vector<Placed> out;
    place(value, shape, path, out);
    return out;
}

// A record's own name wins over the place it stands in, so the same record gets the same label in
// every answer. Otherwise the label is the owner, followed by the path if there is one: owner
// "sale" and path "lines[]" give "sale.lines[]".
std::string shapeLabel(const Node &shape, const std::string &path, const std::string &owner)
{
    if (!shape.record.empty())
        return shape.record;
    return path.empty() ? owner : owner + "." + path;
}

std::string Judgement::text() const
{
    std::string t;
    for (const std::string &u : undeclared)
        t += "  undeclared " + u + "\n";
    for (const std::string &m : missing)
        t += "  missing " + m + "\n";
    for (const std::string &m : misordered)
        t += "  out of order " + m + "\n";
    for (const std::string &m : mistyped)
        t += "  of another type " + m + "\n";
    return t;
}

// The undeclared check always runs; the three flags switch on the checks for missing, misordered
// and mistyped members.
Judgement judge(const Json &value, const Node &shape, const std::set<std::string> &allowed,
                const std::string &owner, bool checkRequired, bool checkOrder, bool checkTypes)
{
    Judgement j;
    judgeInto(value, shape, allowed, checkRequired, checkOrder, checkTypes, {}, owner, j);
    return j;
}

// Bare member names from all depths, without their paths.
std::set<std::string> allNames(const Node &shape)
{
    std::set<std::string> out;
    std::set<const Node *> seen;
    names(shape, out, seen);
    return out;
}

// Indexes the objects of all answers before any read is watched. The shapes must outlive the
// watch, since the index points to their nodes.
ReadWatch::ReadWatch(const std::vector<std::pair<const Json *, const Node *>> &answers, std::string owner,
                     std::set<std::string> allowed)
    : m_owner(std::move(owner))
    , m_allowed(std::move(allowed))
{
    for (const auto &[answer, shape] : answers) {
        std::vector<Placed> placed = placeObjects(*answer, *shape);
        m_objects.insert(m_objects.end(), placed.begin(), placed.end());
        const std::set<std::string> names = allNames(*shape);
        m_names.insert(names.begin(), names.end());
    }
    // Set last, when the index is complete. The hook keeps `this`, so the watch must stay at its
    // address until it is destroyed.
    jr::setMemberWatch(&ReadWatch::onRead, this);
}

// Takes the hook away before the members it reads from are destroyed.
ReadWatch::~ReadWatch()
{
    jr::setMemberWatch(nullptr, nullptr);
}

void ReadWatch::onRead(void *self, const Json &obj, std::string_view key)
{
    static_cast<ReadWatch *>(self)->read(obj, key);
}

// Finds where the object being read stands in the answers and notes whether the key is declared
// there. Objects are matched by content, so a decoder may read from a copy, and one object may
// match several places.
void ReadWatch::read(const Json &obj, std::string_view key)
{
    const std::string k(key);
    // An empty object or no object at all could stand anywhere: judged by the name alone.
    std::vector<const Placed *> places;
    if (obj.is_object() && !obj.empty()) {
        // Decoders tend to read many members of one object in a row, and this spares the search
        // for each. The address alone is not enough, because another object may since have been
        // put there, so the content is compared too; one comparison will do, as all the kept
        // places hold equal values.
        if (&obj == m_last && !m_lastPlaces.empty() && m_lastPlaces.front()->value == obj) {
            places = m_lastPlaces;
        } else {
            for (const Placed &p : m_objects)
                if (p.value == obj)
                    places.push_back(&p);
            m_last = &obj;
            m_lastPlaces = places;
        }
    }
    if (places.empty()) {
        // "?" stands for the unknown place.
        m_seen.insert("?." + k);
        if (!m_names.count(k) && !m_allowed.count("?." + k)) {
            bool allowedSomewhere = false;
            // With no place known, an allowed name counts if its last part is the key: "Line.qty"
            // matches the key qty, while "Line.maxqty" does not, because the character before the
            // match must be a dot.
            for (const std::string &a : m_allowed)
                if (a.size() > k.size() && a.compare(a.size() - k.size(), k.size(), k) == 0 &&
                    a[a.size() - k.size() - 1] == '.')
                    allowedSomewhere = true;
            if (!allowedSomewhere)
                m_undeclared.insert("?." + k);
        }
        return;
    }
    // One matching place that declares the key is enough, since equal objects cannot be told
    // apart.
    bool declared = false;
    std::string firstLabel;
    for (const Placed *p : places) {
        const std::string label = shapeLabel(*p->shape, p->path, m_owner);
        // Noted for every matching place, so a read of one object also marks its equals as read.
        m_seen.insert(label + "." + k);
        if (firstLabel.empty())
            firstLabel = label;
        const bool free = p->shape->kind == Node::Kind::Map || p->shape->kind == Node::Kind::FreeObject;
        if (free || p->shape->member(k) || m_allowed.count(label + "." + k))
            declared = true;
    }
    // Reported once, under the first matching place, even when several places match.
    if (!declared)
        m_undeclared.insert(firstLabel + "." + k);
}

} // namespace orv::test::wire
