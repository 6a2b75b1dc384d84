// One way to write: a screen sends a write of the contract only through the keyed-write piece
// (KeyedWrite::send or sendOnce, or the pack form runner's submit), which keeps one send in flight,
// holds the idempotency key until a definite answer and sorts the end. This test reads the screens,
// the kit and the shell and fails on a call of a contract write anywhere else.
//
// A contract write is an operation declared in src/api/orv_*_api.h whose live part sends POST, PUT,
// PATCH or DELETE. A call is fine when it stands inside a lambda that is handed to send, sendOnce or
// setSender, either written in the call or kept in a variable the file then hands to one, or that is
// a form's `submit`.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace write_path_test {

namespace {

QString sourceDir()
{
    return qEnvironmentVariable("ORV_SOURCE_DIR", QStringLiteral(ORV_SOURCE_DIR_DEFAULT));
}

QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Operations the session and the services run, never a screen: the names are also those of the
// session controller, the PIN service and the meetings adapters that screens call, so a call by name
// cannot tell them apart. Presence reports and acknowledgements carry nothing a user waits for.
const QSet<QString> &notScreenWrites()
{
    static const QSet<QString> names{
        QStringLiteral("login"),
        QStringLiteral("logout"),
        QStringLiteral("lock"),
        QStringLiteral("unlock"),
        QStringLiteral("extendUnlock"),
        QStringLiteral("registerDevice"),
        QStringLiteral("verifyTwoFactor"),
        QStringLiteral("setPin"),
        QStringLiteral("meetingJoin"),
        QStringLiteral("meetingLeave"),
        QStringLiteral("meetingHeartbeat"),
        QStringLiteral("meetingFace"),
        QStringLiteral("alertAck"),
    };
    return names;
}

// Writes that still go their own way, by file (relative to src/) and operation. Each is a debt: move it
// onto the keyed-write piece and take its line out. A line that no longer matches fails the test.
struct Allowed
{
    const char *file;
    const char *operation;
};
const Allowed kAllowed[] = {
    // The view's own requestUnlock (it opens the unlock dialog), not the contract's.
    {"screens/close/month_lock_view.cpp", "requestUnlock"},
    // A sign-in with a recovery code before the session has a user; the dialog guards it itself.
    {"screens/security/recovery_login_dialog.cpp", "verifyRecoveryCode"},
    // The face check's own frame: a challenge, then the frames, each answered on the spot.
    {"screens/security/face_verify_dialog.cpp", "faceChallenge"},
    {"screens/security/face_verify_dialog.cpp", "faceEnroll"},
    {"screens/security/face_verify_dialog.cpp", "faceVerify"},
    // The authenticator enrolment: a secret asked for, then the code that proves it, each step
    // answered on the spot and also run at sign-in before the session has a user.
    {"screens/security/totp_enroll_flow.cpp", "totpSetup"},
    {"screens/security/totp_enroll_flow.cpp", "totpConfirm"},
    // The export runner starts a job under its own key and polls it with its own progress.
    {"widgets/export/export_runner.cpp", "createExport"},
    // Not yet on the keyed-write piece.
    // Its key outlives a refusal and a phone wait (the screen's own rule); KeyedWrite renews it on both.
    {"screens/cashier/cashier_transfers_screen.cpp", "sendCashierTransfer"},
    // The drafts dialog has the API only, not the session a KeyedWrite runs through.
    {"screens/money/journal.cpp", "deleteDraft"},
    // A clean-up after the post that nobody waits for; on the form's write it would block a second post.
    {"screens/money/money_form.cpp", "deleteDraft"},
    // Its key is made of the counterparty, the period and the page's nonce (the act's own rule: the
    // same period saved again from one page replays the act), not by a KeyedWrite.
    {"screens/operations/recon_act_screen.cpp", "createReconAct"},
    // The page runs on the API alone, without the session a KeyedWrite runs through.
    {"shell/phone_confirm_screen.cpp", "cancelOutflowConfirmation"},
};

// The text with comments, string and character literals blanked out (their length and line breaks
// kept), so that brackets inside them do not count.
QString codeOnly(const QString &text)
{
    QString out = text;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto blank = [&out](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k)
            if (out[k] != QLatin1Char('\n'))
                out[k] = QLatin1Char(' ');
    };
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('/')) {
            qsizetype j = text.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? n : j;
            blank(i, j);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            qsizetype j = text.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            blank(i, j);
            i = j;
        } else if (c == QLatin1Char('"') ||
                   (c == QLatin1Char('\'') && !(i > 0 && text[i - 1].isLetterOrNumber()))) {
            qsizetype j = i + 1;
            while (j < n && text[j] != c && text[j] != QLatin1Char('\n'))
                j += text[j] == QLatin1Char('\\') ? 2 : 1;
            blank(i + 1, std::min(j, n));
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// The position of the bracket `open` that encloses `pos`, or -1.
qsizetype enclosing(const QString &t, qsizetype pos, QChar open, QChar close)
{
    int depth = 0;
    for (qsizetype i = pos - 1; i >= 0; --i) {
        if (t[i] == close) {
            ++depth;
        } else if (t[i] == open) {
            if (depth == 0)
                return i;
            --depth;
        }
    }
    return -1;
}

// The arguments of every send or sendOnce call of the file.
QStringList sendArguments(const QString &t)
{
    static const QRegularExpression sendCall(QStringLiteral(R"(\b(?:send|sendOnce)\s*\()"));
    QStringList out;
    auto it = sendCall.globalMatch(t);
    while (it.hasNext()) {
        const auto m = it.next();
        int depth = 1;
        qsizetype j = m.capturedEnd();
        for (; j < t.size() && depth > 0; ++j) {
            if (t[j] == QLatin1Char('('))
                ++depth;
            else if (t[j] == QLatin1Char(')'))
                --depth;
        }
        out << t.mid(m.capturedEnd(), j - m.capturedEnd());
    }
    return out;
}

// The `[` of the lambda whose body opens at `brace`, or -1 when the brace opens no lambda (a function,
// a block): read backwards over a trailing return type, `mutable`, the parameters and the capture.
qsizetype lambdaAt(const QString &t, qsizetype brace)
{
    qsizetype i = brace;
    const auto skipSpace = [&t, &i] {
        while (i > 0 && t[i - 1].isSpace())
            --i;
    };
    skipSpace();
    static const QString typeChars = QStringLiteral("_:<>,*& \n\t");
    const qsizetype arrow = i >= 2 ? t.lastIndexOf(QStringLiteral("->"), i - 2) : -1;
    if (arrow >= 0 && i - arrow < 160) {
        bool type = true;
        for (qsizetype k = arrow + 2; k < i && type; ++k)
            type = t[k].isLetterOrNumber() || typeChars.contains(t[k]);
        if (type) {
            i = arrow;
            skipSpace();
        }
    }
    if (i >= 7 && t.mid(i - 7, 7) == QLatin1String("mutable")) {
        i -= 7;
        skipSpace();
    }
    if (i > 0 && t[i - 1] == QLatin1Char(')')) {
        const qsizetype open = enclosing(t, i - 1, QLatin1Char('('), QLatin1Char(')'));
        if (open < 0)
            return -1;
        i = open;
        skipSpace();
    }
    if (i == 0 || t[i - 1] != QLatin1Char(']'))
        return -1;
    for (qsizetype k = i - 2; k >= 0; --k) {
        const QChar c = t[k];
        if (c == QLatin1Char('['))
            return k;
        if (c == QLatin1Char(']') || c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char(';'))
            return -1;
    }
    return -1;
}

// Whether the call at `pos` stands in a lambda that reaches the keyed-write piece.
bool onTheWritePath(const QString &t, qsizetype pos, const QStringList &sends)
{
    static const QRegularExpression wordBefore(QStringLiteral(R"((\w+)\s*$)"));
    static const QRegularExpression assignedTo(QStringLiteral(R"((?<![=!<>])(\w+)\s*=\s*$)"));
    for (qsizetype brace = enclosing(t, pos, QLatin1Char('{'), QLatin1Char('}')); brace >= 0;
         brace = enclosing(t, brace, QLatin1Char('{'), QLatin1Char('}'))) {
        const qsizetype lambda = lambdaAt(t, brace);
        if (lambda < 0)
            continue;
        // Written in the call: send(payload, [..](QString key) { ... }).
        const qsizetype paren = enclosing(t, lambda, QLatin1Char('('), QLatin1Char(')'));
        if (paren >= 0) {
            const qsizetype back = std::max<qsizetype>(0, paren - 60);
            const auto word = wordBefore.match(t.mid(back, paren - back));
            static const QSet<QString> senders{QStringLiteral("send"), QStringLiteral("sendOnce"),
                                               QStringLiteral("setSender")};
            if (word.hasMatch() && senders.contains(word.captured(1)))
                return true;
        }
        // Kept in a variable that the file hands to send, or a form's submit.
        const qsizetype back = std::max<qsizetype>(0, lambda - 80);
        const auto assigned = assignedTo.match(t.mid(back, lambda - back));
        if (assigned.hasMatch()) {
            const QString name = assigned.captured(1);
            if (name == QLatin1String("submit"))
                return true;
            const QRegularExpression named(QStringLiteral("\\b") + QRegularExpression::escape(name) +
                                           QStringLiteral("\\b"));
            for (const QString &args : sends)
                if (named.match(args).hasMatch())
                    return true;
        }
    }
    return false;
}

// The contract writes: declared in the contract headers, sent with a writing verb by the live client.
QSet<QString> contractWrites(const QString &src)
{
    QSet<QString> declared;
    static const QRegularExpression decl(QStringLiteral(R"(virtual\s+QCoro::Task<.*?>\s+(\w+)\s*\()"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QDirIterator headers(src + QStringLiteral("/api"), {QStringLiteral("orv_*_api.h")}, QDir::Files);
    while (headers.hasNext()) {
        auto it = decl.globalMatch(readAll(headers.next()));
        while (it.hasNext())
            declared.insert(it.next().captured(1));
    }
    QSet<QString> writes;
    static const QRegularExpression definition(QStringLiteral(R"(^\S[^\n]*?\bHttp\w*::(\w+)\()"),
                                               QRegularExpression::MultilineOption);
    static const QRegularExpression verb(
        QStringLiteral(R"re(\bk(?:Post|Put|Patch|Delete)\b|"(?:POST|PUT|PATCH|DELETE)")re"));
    QDirIterator parts(src + QStringLiteral("/api/http"), {QStringLiteral("*.cpp")}, QDir::Files);
    while (parts.hasNext()) {
        const QString text = readAll(parts.next());
        std::vector<QRegularExpressionMatch> defs;
        auto it = definition.globalMatch(text);
        while (it.hasNext())
            defs.push_back(it.next());
        for (std::size_t i = 0; i < defs.size(); ++i) {
            const qsizetype end = i + 1 < defs.size() ? defs[i + 1].capturedStart() : text.size();
            const QString body = text.mid(defs[i].capturedEnd(), end - defs[i].capturedEnd());
            if (verb.match(body).hasMatch())
                writes.insert(defs[i].captured(1));
        }
    }
    QSet<QString> out;
    for (const QString &name : writes)
        if (declared.contains(name) && !notScreenWrites().contains(name))
            out.insert(name);
    return out;
}

// "file: operation (line)" for every contract write of `text` off the write path.
QStringList offWritePath(const QString &file, const QString &text, const QSet<QString> &writes)
{
    static const QRegularExpression call(QStringLiteral(R"((?:\.|->)\s*(\w+)\s*\()"));
    const QString t = codeOnly(text);
    const QStringList sends = sendArguments(t);
    QStringList out;
    auto it = call.globalMatch(t);
    while (it.hasNext()) {
        const auto m = it.next();
        if (writes.contains(m.captured(1)) && !onTheWritePath(t, m.capturedStart(), sends))
            out << file + QStringLiteral(": ") + m.captured(1) + QStringLiteral(" (line ") +
                       QString::number(t.left(m.capturedStart()).count(QLatin1Char('\n')) + 1) +
                       QLatin1Char(')');
    }
    return out;
}

} // namespace

TEST(WritePath, TheCheckerTellsTheWritePathFromABypass)
{
    const QSet<QString> writes{QStringLiteral("setUserRoles"), QStringLiteral("updateCategory")};
    struct Case
    {
        const char *name;
        const char *code;
        bool flagged;
    };
    const Case cases[] = {
        {"awaited straight", "QCoro::Task<> f() { co_await api->setUserRoles(id, roles); }", true},
        {"a task made outside", "void f() { auto t = m_api.updateCategory(id, c); run(std::move(t)); }",
         true},
        {"inline in sendOnce",
         "void f() { auto s = w->sendOnce([api] { return api->setUserRoles(1, {}); }); }", false},
        {"inline in send, with a key",
         "void f() { w->send(p, [api](QString key) { if (x) { return api->updateCategory(1, c); } }); }",
         false},
        {"a named lambda handed to send",
         "void f() { auto call = [api](QString key) { return api->updateCategory(1, c); };\n"
         " auto s = m_write->send(payload, std::move(call)); }",
         false},
        {"a named lambda nobody sends",
         "void f() { auto call = [api] { return api->updateCategory(1, c); }; spawn(call()); }", true},
        {"a form's submit",
         "void f() { args.submit = [api](QString key) { return api->setUserRoles(1, {}); }; }", false},
        {"a wrapper of its own", "void f() { run([api] { return api->setUserRoles(1, {}); }); }", true},
        {"in a comment or a string", "void f() { // api->setUserRoles(1)\n auto s = \"->updateCategory(\"; }",
         false},
        {"another operation", "void f() { co_await api->categories(); }", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(!offWritePath(QStringLiteral("x.cpp"), QString::fromUtf8(c.code), writes).isEmpty(),
                  c.flagged)
            << c.name;
}

TEST(WritePath, EveryScreenWriteGoesThroughTheKeyedWritePiece)
{
    const QString src = sourceDir() + QStringLiteral("/src");
    ASSERT_TRUE(QFile::exists(src)) << src.toStdString();
    const QSet<QString> writes = contractWrites(src);
    // The contract has well over a hundred writes; far fewer means the reading went wrong.
    EXPECT_GT(writes.size(), 80);
    for (const char *known :
         {"createCategory", "setUserRoles", "saveOpening", "createMoney", "rejectHandover"})
        EXPECT_TRUE(writes.contains(QString::fromLatin1(known))) << known;
    EXPECT_FALSE(writes.contains(QStringLiteral("categories")));

    std::map<std::pair<std::string, std::string>, int> allowed;
    for (const Allowed &a : kAllowed)
        allowed[{a.file, a.operation}] = 0;
    QStringList offenders;
    int files = 0;
    for (const char *folder : {"screens", "widgets", "shell"}) {
        const QString root = src + QLatin1Char('/') + QString::fromLatin1(folder);
        QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString file = path.mid(src.size() + 1);
            ++files;
            for (const QString &hit : offWritePath(file, readAll(path), writes)) {
                const QString operation =
                    hit.section(QStringLiteral(": "), 1).section(QLatin1Char(' '), 0, 0);
                const auto known = allowed.find({file.toStdString(), operation.toStdString()});
                if (known != allowed.end())
                    ++known->second;
                else
                    offenders << hit;
            }
        }
    }
    EXPECT_GT(files, 100) << "the source tree was not found where expected";
    EXPECT_TRUE(offenders.isEmpty()) << "writes off the keyed-write piece:\n"
                                     << offenders.join(QLatin1Char('\n')).toStdString();
    for (const auto &[entry, hits] : allowed)
        EXPECT_GT(hits, 0) << entry.first << ": " << entry.second
                           << " is on the keyed-write piece now: take it off the allowed list";
}

} // namespace write_path_test
