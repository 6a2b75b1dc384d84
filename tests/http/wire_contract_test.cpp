// The live client against the server's documented wire: every operation of the contracts is called on
// HttpOrvApi over a fake transport that answers in the documented shape (once with every member, once
// with only those a server must send). What the client sends is held member by member against the
// documented request; what it reads is watched member by member and held against the documented
// answer. A member that the documentation lacks passes only when it is a declared addition
// (api/wire_additions.h), and every declared addition must still be in use.
#include "api/api_error.h"
#include "api/json_rules.h"
#include "api/wire_additions.h"
#include "fake_transport.h"
#include "frame_harness.h"
#include "tiny_pdf.h"
#include "wire_contract.h"
#include "wire_ops.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>

namespace wire_contract_test {

using namespace orv;
using namespace orv::test;
using namespace orv::test::wire;

namespace {

QString sourceDir()
{
    // The environment variable wins over the path built into the test. With neither, the result is
    // empty, and the count check in the row test reports that the headers were not found.
    const QString env = qEnvironmentVariable("ORV_SOURCE_DIR");
#ifdef ORV_SOURCE_DIR_DEFAULT
    return env.isEmpty() ? QStringLiteral(ORV_SOURCE_DIR_DEFAULT) : env;
#else
    return env;
#endif
}

// The operations the contracts declare, read from the contract headers themselves.
std::set<std::string> contractOperations()
{
    std::set<std::string> out;
    const QDir api(sourceDir() + QStringLiteral("/src/api"));
    // The pattern needs something between "orv_" and "_api.h", so orv_api.h itself is not matched.
    const QStringList headers = api.entryList({QStringLiteral("orv_*_api.h")}, QDir::Files, QDir::Name);
    // Line comments are removed first, so that a declaration mentioned in one is not taken for an
    // operation.
    static const QRegularExpression comment(QStringLiteral("//[^\\n]*"));
    // Captures the word before the opening bracket: "virtual QCoro::Task<Account> account(qint64
    // id)" would give "account". The part between may run over a line break but not past a
    // semicolon or a brace, so a match can't spread from one declaration into the next.
    static const QRegularExpression declaration(QStringLiteral("\\bvirtual\\s+QCoro::Task<[^;{]*?\\s(\\w+)\\s*\\("));
    for (const QString &header : headers) {
        QFile file(api.filePath(header));
        // A header that can't be opened adds no names; rows for its operations then fail as
        // declared by no contract.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll()).remove(comment);
        for (auto it = declaration.globalMatch(text); it.hasNext();)
            out.insert(it.next().captured(1).toStdString());
    }
    // Being a set, it holds overloads of one name once, so they share a single row.
    return out;
}

bool pathMatches(const char *pattern, const QString &path)
{
    // A "{}" stands for exactly one segment that is not empty. "/a/{}" matches "/a/9", but neither
    // "/a/" (its last segment is empty) nor "/a/9/b" (the segment counts differ).
    const QStringList want = QString::fromLatin1(pattern).split(u'/');
    const QStringList got = path.split(u'/');
    if (want.size() != got.size())
        return false;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i] == u"{}" ? got[i].isEmpty() : want[i] != got[i])
            return false;
    }
    return true;
}

Json queryOf(const QUrl &url)
{
    // The query becomes a JSON object so that judge() can hold it against its documented form as
    // it does a body. Each value is a decoded string, numbers included, and of a repeated key the
    // last value stays.
    Json out = Json::object();
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        out[key.toStdString()] = value.toStdString();
    return out;
}

std::set<std::string> additionsOf(WireWay way, const char *where = nullptr)
{
    std::set<std::string> out;
    // Read additions are gathered from the whole list and named "where.member", whatever operation
    // is running. Sent additions are bare member names for the one operation asked for; without a
    // name that set is empty.
    for (const WireAddition &a : wireAdditions()) {
        if (a.way != way)
            continue;
        if (way == WireWay::Read)
            out.insert(std::string(a.where) + "." + a.member);
        else if (where && std::string_view(a.where) == where)
            out.insert(a.member);
    }
    return out;
}

// A null body or answer means that it is not judged or not sampled. The query is always filled by
// parsed(), and judgeRequest relies on that when it uses it without a check.
struct Parsed
{
    std::shared_ptr<const Node> query;
    std::shared_ptr<const Node> body;
    std::shared_ptr<const Node> answer;
};

Parsed parsed(const Request &r)
{
    Parsed p;
    p.query = parse(r.query);
    // A multipart form and a free object are not judged member by member.
    if (std::string_view(r.body) != "multipart" && std::string_view(r.body) != "*")
        p.body = parse(r.body);
    if (std::string_view(r.answer) != "bytes")
        p.answer = parse(r.answer);
    return p;
}

FakeReply answerOf(const Request &r, const Json &sampleAnswer)
{
    // For a "bytes" answer the sample is ignored: the reply is a small PDF with its content type,
    // since such an operation has no JSON to decode.
    if (std::string_view(r.answer) == "bytes") {
        FakeReply reply;
        reply.body = tinyPdf("wire");
        reply.headers.set("Content-Type", QByteArray("application/pdf"));
        return reply;
    }
    return FakeReply::json(200, sampleAnswer);
}

// The faults of one request against its documented form.
void judgeRequest(const Op &op, const Request &want, const Parsed &p, const HttpRequest &got,
                  std::vector<std::string> &faults)
{
    const std::string at = op.name;
    // With a wrong method or path the request is not the documented one, so the member checks are
    // left out; they would only add faults that follow from this one.
    if (got.method != QByteArray(want.method) || !pathMatches(want.path, got.url.path())) {
        faults.push_back(at + ": asked " + got.method.toStdString() + " " + got.url.path().toStdString() +
                         ", documented " + want.method + " " + want.path);
        return;
    }
    const std::set<std::string> sent = additionsOf(WireWay::Sent, op.name);
    const Judgement query = judge(queryOf(got.url), *p.query, sent, op.name);
    if (!query.ok())
        faults.push_back(at + " query:\n" + query.text());
    if (p.body) {
        const bool hasBody = !got.body.isEmpty();
        if (std::string_view(want.body).empty()) {
            // For an operation documented without a body, an empty JSON object passes as no body;
            // anything else sent is a fault.
            if (hasBody && got.body != "{}")
                faults.push_back(at + ": sends a body, documented none: " + got.body.toStdString());
        } else {
            const Json body = FakeTransport::jsonBody(got);
            if (!body.is_object())
                faults.push_back(at + ": body is no object: " + got.body.toStdString());
            else if (const Judgement j = judge(body, *p.body, sent, op.name, true, true, true); !j.ok())
                faults.push_back(at + " body " + body.dump() + ":\n" + j.text());
        }
    }
    // The key is checked both ways: missing where the documentation asks for it, and present where
    // it does not.
    const bool keyed = !FakeTransport::header(got, "Idempotency-Key").isEmpty();
    if (keyed != want.key)
        faults.push_back(at + (want.key ? ": sends no Idempotency-Key" : ": sends an Idempotency-Key"));
}

// One of these gathers results across all operations and both passes. The faults fail the test at
// its end, while the two sets show which declared additions are still in use.
struct WireRun
{
    std::vector<std::string> faults;
    std::set<std::string> seen;
    std::set<std::string> sentMembers;
};

void collectSent(const Json &value, const std::string &path, std::set<std::string> &out)
{
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            // Builds dotted paths, with "[]" for the elements of an array: {"a":[{"b":1}]} gives
            // "a" and "a[].b". Plain values inside an array add nothing.
            const std::string where = path.empty() ? it.key() : path + "." + it.key();
            out.insert(where);
            collectSent(it.value(), where, out);
        }
    } else if (value.is_array()) {
        for (const Json &e : value)
            collectSent(e, path + "[]", out);
    }
}

void runOp(const Op &op, bool full, WireRun &run)
{
    const Parsed first = parsed(op.request);
    const Parsed then = op.then.method ? parsed(op.then) : Parsed();
    // The samples stay alive for the whole call, because the watch below is given pointers to
    // them.
    const Json firstAnswer = first.answer ? sample(*first.answer, full) : Json();
    const Json thenAnswer = then.answer ? sample(*then.answer, full) : Json();

    auto fake = std::make_shared<FakeTransport>();
    fake->handler = [&](const HttpRequest &r) {
        // The follow-up request is recognised by its method and path; any other request gets the
        // first answer, even one the contract doesn't know. judgeRequest reports the wrong path
        // later.
        if (op.then.method && r.method == QByteArray(op.then.method) && pathMatches(op.then.path, r.url.path()))
            return answerOf(op.then, thenAnswer);
        return answerOf(op.request, firstAnswer);
    };
    FrameHarness api(fake, QUrl(QStringLiteral("https://api.test")), fastTimings());
    api.setToken(QStringLiteral("tok"));
    const std::string at = std::string(op.name) + (full ? " (every member)" : " (required members)");
    {
        // Both answers are watched: reads are placed on whichever holds the object read.
        std::vector<std::pair<const Json *, const Node *>> answers;
        if (first.answer)
            answers.emplace_back(&firstAnswer, first.answer.get());
        if (then.answer)
            answers.emplace_back(&thenAnswer, then.answer.get());
        // The watch lives only in this block, so JSON handled later, when the requests are judged,
        // falls outside it. Its results are copied into the run before it goes.
        ReadWatch watch(answers, op.name, additionsOf(WireWay::Read));
        // These two exceptions become faults of this operation, so one failing decoder does not
        // stop the rest of the table. What was read up to the failure is still reported.
        try {
            op.call(api, Ids(), full);
        } catch (const ApiError &e) {
            run.faults.push_back(at + ": failed with " + e.code.toStdString() + " " + e.message.toStdString());
        } catch (const BadAmountException &e) {
            run.faults.push_back(at + ": failed on an amount " + e.message().toStdString());
        }
        for (const std::string &u : watch.undeclared())
            run.faults.push_back(at + ": reads " + u + ", which the documented answer does not hold");
        run.seen.insert(watch.seen().begin(), watch.seen().end());
    }
    // Returns here because request(0) below needs at least one request.
    if (fake->count() == 0) {
        run.faults.push_back(at + ": sends nothing");
        return;
    }
    judgeRequest(op, op.request, first, fake->request(0), run.faults);
    // The follow-up is judged by position: it has to be the second request sent.
    if (op.then.method) {
        if (fake->count() < 2)
            run.faults.push_back(at + ": does not ask again");
        else
            judgeRequest(op, op.then, then, fake->request(1), run.faults);
    }
    // Covers every request, not just the one or two judged above. Query names go in as they are
    // and body members by their path, all behind the operation's name, which is the form the check
    // of sent additions looks up.
    for (std::size_t i = 0; i < fake->count(); ++i) {
        const Json body = FakeTransport::jsonBody(fake->request(i));
        std::set<std::string> members;
        collectSent(body, {}, members);
        const Json query = queryOf(fake->request(i).url);
        for (auto it = query.begin(); it != query.end(); ++it)
            members.insert(it.key());
        for (const std::string &m : members)
            run.sentMembers.insert(std::string(op.name) + "." + m);
    }
}

} // namespace

TEST(WireContract, EveryOperationOfTheContractsHasItsRow)
{
    const std::set<std::string> declared = contractOperations();
    // Without this check an empty set of names would let the loop over the declared operations
    // pass without testing anything.
    ASSERT_GT(declared.size(), 200u) << "the contract headers were not found under " << sourceDir().toStdString();
    std::map<std::string, int> rows;
    for (const Op &op : allOps())
        ++rows[op.name];
    for (const std::string &name : declared) {
        const auto it = rows.find(name);
        // A missing row counts as 0 and a doubled one as 2, so both fail against 1.
        EXPECT_EQ(it == rows.end() ? 0 : it->second, 1) << name << " has no row in the wire tables (or more than one)";
    }
    // The other direction: a row whose operation was renamed or removed in the headers fails here.
    for (const auto &[name, count] : rows)
        EXPECT_TRUE(declared.count(name)) << name << " is in the wire tables but no contract declares it";
    std::cout << "[ wire     ] " << rows.size() << " operations of " << declared.size() << " declared\n";
}

TEST(WireContract, TheLiveClientSendsAndReadsTheDocumentedMembers)
{
    WireRun run;
    const std::vector<Op> ops = allOps();
    // Faults are collected over both passes and shown together at the end, so one run lists them
    // all. The pass with only the required members finds decoders that depend on an optional one.
    for (const Op &op : ops)
        for (const bool full : {true, false})
            runOp(op, full, run);
    std::string all;
    for (const std::string &f : run.faults)
        all += f + "\n";
    EXPECT_TRUE(run.faults.empty()) << run.faults.size() << " faults:\n" << all;

    // A declared addition nothing uses any more is no addition: it goes from the list. A member of an
    // answer's map (a page's totals) is read by its screens, not by a decoder: the demo check holds it.
    for (const WireAddition &a : wireAdditions()) {
        const std::string member = std::string(a.where) + "." + a.member;
        // A place with a dot in its name lies inside an answer's map, so it is left out of the
        // check for reads.
        if (a.way == WireWay::Read && std::string_view(a.where).find('.') != std::string_view::npos)
            continue;
        // What is neither read nor sent is a whole operation of our own; its name is looked up
        // among the rows, which the other test ties to the contracts.
        if (a.way == WireWay::Read)
            EXPECT_TRUE(run.seen.count(member)) << member << " is declared as read, and nothing reads it";
        else if (a.way == WireWay::Sent)
            EXPECT_TRUE(run.sentMembers.count(member)) << member << " is declared as sent, and nothing sends it";
        else
            EXPECT_TRUE(std::any_of(ops.begin(), ops.end(), [&a](const Op &op) { return op.name == std::string_view(a.where); }))
                << a.where << " is declared as an operation of our own, and no contract has it";
    }
}

} // namespace wire_contract_test
