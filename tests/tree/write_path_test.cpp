// One way to write. Every write operation of the contract that the server keys takes a WriteKey
// (api/write_key.h), and the keyed-write piece (KeyedWrite) is the one place that makes one: a keyed
// write sent anywhere else does not compile. This test keeps that so: the key type's makers are the piece
// alone (by the compiler where it can tell, by the declarations where it cannot), a key made there is
// never copied, no public path outside the piece takes or hands out the text a key is made from (the
// session's stored commands and held writes are the piece's alone), every contract write either takes
// the type or is named, with the reason it cannot book twice, in the list of writes that are not held
// (ARCHITECTURE.md, under the keyed-write paragraph), and every contract write of a screen, the kit, the
// shell, the composition root or the services goes through the piece (send, sendCarryingKey, sendOnce).
// A key's text is read only where it goes on the wire: neither the key nor a server draft's key
// (DraftKey) shows it, the wire's reader (KeyWire) makes no key, and api/write_key_wire.h, the one way
// to the text, is included by files of src/api/ (the contract, the live client, the demo server, the
// records) and tests/ alone, never by a header under src/, whose includers would read it unseen.
//
// A contract write is an operation declared in src/api/orv_*_api.h whose live part sends POST, PUT,
// PATCH or DELETE.
#include "api/models/session.h"
#include "api/write_key.h"
#include "screens/keyed_write.h"
#include "session/session_controller.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <concepts>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

namespace write_path_test {

using orv::DraftInfo;
using orv::DraftKey;
using orv::KeyedWrite;
using orv::OfferedCommand;
using orv::PendingCommand;
using orv::SessionController;
using orv::WriteKey;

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

// Keyless writes that go their own way, by file (relative to src/) and operation, each allowed once.
// Each is also in the list of writes that are not held; a line that no longer matches fails the test.
struct Allowed
{
    const char *file;
    const char *operation;
};
const Allowed kAllowed[] = {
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
    // Not yet on the keyed-write piece.
    // The drafts dialog has the API only, not the session a KeyedWrite runs through.
    {"screens/money/journal.cpp", "deleteDraft"},
    // A clean-up after the post that nobody waits for; on the form's write it would block a second post.
    {"screens/money/money_form.cpp", "deleteDraft"},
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
    static const QRegularExpression sendCall(QStringLiteral(R"(\b(?:send|sendOnce|sendCarryingKey)\s*\()"));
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
                                               QStringLiteral("sendCarryingKey"), QStringLiteral("setSender")};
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

// The operations of the contract headers with their parameter lists.
std::map<QString, QString> contractOperations(const QString &src)
{
    std::map<QString, QString> out;
    static const QRegularExpression decl(
        QStringLiteral(R"(virtual\s+QCoro::Task<.*?>\s+(\w+)\s*\(([^;]*?)\)\s*(?:=\s*0\s*)?;)"),
        QRegularExpression::DotMatchesEverythingOption);
    QDirIterator headers(src + QStringLiteral("/api"), {QStringLiteral("orv_*_api.h")}, QDir::Files);
    while (headers.hasNext()) {
        auto it = decl.globalMatch(codeOnly(readAll(headers.next())));
        while (it.hasNext()) {
            const auto m = it.next();
            out[m.captured(1)] += m.captured(2);
        }
    }
    return out;
}

// The contract writes: declared in the contract headers, sent with a writing verb by the live client.
// An operation whose live part hands its request to another part of the same family (the keyless and
// keyed forms of one request) counts when that part writes.
QSet<QString> allContractWrites(const QString &src)
{
    const std::map<QString, QString> declared = contractOperations(src);
    QSet<QString> writes;
    std::map<QString, QString> bodies;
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
            bodies[defs[i].captured(1)] += body;
            if (verb.match(body).hasMatch())
                writes.insert(defs[i].captured(1));
        }
    }
    static const QRegularExpression callOf(QStringLiteral(R"(\b(\w+)\s*\()"));
    for (const auto &[name, body] : bodies) {
        auto it = callOf.globalMatch(body);
        while (it.hasNext())
            if (writes.contains(it.next().captured(1)))
                writes.insert(name);
    }
    QSet<QString> out;
    for (const QString &name : writes)
        if (declared.count(name))
            out.insert(name);
    return out;
}

// The contract writes a screen could call by name (the names of the session's and services' own
// operations left out).
QSet<QString> contractWrites(const QString &src)
{
    QSet<QString> out;
    for (const QString &name : allContractWrites(src))
        if (!notScreenWrites().contains(name))
            out.insert(name);
    return out;
}

bool takesWriteKey(const QString &parameters)
{
    static const QRegularExpression key(QStringLiteral(R"(\bWriteKey\b)"));
    return key.match(parameters).hasMatch();
}

// The writes that are not held, as ARCHITECTURE.md lists them: a table whose first column names the
// operations in backquotes and whose second gives the reason. Operation → reason.
std::map<QString, QString> notHeldList(const QString &root)
{
    const QString text = readAll(root + QStringLiteral("/ARCHITECTURE.md"));
    const qsizetype from = text.indexOf(QStringLiteral("| write (not held) | why it cannot book twice |"));
    std::map<QString, QString> out;
    if (from < 0)
        return out;
    static const QRegularExpression name(QStringLiteral("`(\\w+)`"));
    const QStringList lines = text.mid(from).split(QLatin1Char('\n'));
    for (qsizetype i = 2; i < lines.size() && lines[i].trimmed().startsWith(QLatin1Char('|')); ++i) {
        const QStringList cells = lines[i].trimmed().split(QLatin1Char('|'));
        if (cells.size() < 4)
            continue;
        auto it = name.globalMatch(cells[1]);
        while (it.hasNext())
            out[it.next().captured(1)] = cells[2].trimmed();
    }
    return out;
}

// "file: operation (line)" for every contract write of `text` off the write path.
QStringList offWritePath(const QString &file, const QString &text, const QSet<QString> &writes)
{
    static const QRegularExpression call(QStringLiteral(R"((\w*)\s*(?:\.|->)\s*(\w+)\s*\()"));
    const QString t = codeOnly(text);
    const QStringList sends = sendArguments(t);
    QStringList out;
    auto it = call.globalMatch(t);
    while (it.hasNext()) {
        const auto m = it.next();
        // A screen's own member of the same name as a contract write is no contract call.
        const bool own = m.captured(1) == QLatin1String("self") || m.captured(1) == QLatin1String("this");
        if (writes.contains(m.captured(2)) && !own && !onTheWritePath(t, m.capturedStart(2), sends))
            out << file + QStringLiteral(": ") + m.captured(2) + QStringLiteral(" (line ") +
                       QString::number(t.left(m.capturedStart(2)).count(QLatin1Char('\n')) + 1) +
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
        {"inline in sendCarryingKey",
         "void f() { auto s = w->sendCarryingKey([api](WriteKey k) { return api->updateCategory(1, std::move(k)); }); }",
         false},
        {"a key kept from an earlier send", "void f() { co_await api->updateCategory(1, std::move(*m_kept)); }", true},
        {"a form's submit",
         "void f() { args.submit = [api](QString key) { return api->setUserRoles(1, {}); }; }", false},
        {"a wrapper of its own", "void f() { run([api] { return api->setUserRoles(1, {}); }); }", true},
        {"in a comment or a string", "void f() { // api->setUserRoles(1)\n auto s = \"->updateCategory(\"; }",
         false},
        {"another operation", "void f() { co_await api->categories(); }", false},
        {"the screen's own member of the name", "void f() { if (self) self->updateCategory(1, c); }", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(!offWritePath(QStringLiteral("x.cpp"), QString::fromUtf8(c.code), writes).isEmpty(),
                  c.flagged)
            << c.name;
}

namespace {

// The body of `class <name>` in a header (code only), or empty.
QString classBody(const QString &code, const QString &name)
{
    const QRegularExpression head(QStringLiteral(R"(\bclass\s+)") + QRegularExpression::escape(name) +
                                  QStringLiteral(R"(\b[^;{]*\{)"));
    const auto m = head.match(code);
    if (!m.hasMatch())
        return {};
    int depth = 1;
    qsizetype i = m.capturedEnd();
    for (; i < code.size() && depth > 0; ++i) {
        if (code[i] == QLatin1Char('{'))
            ++depth;
        else if (code[i] == QLatin1Char('}'))
            --depth;
    }
    return code.mid(m.capturedEnd(), i - 1 - m.capturedEnd());
}

// The friends a class body declares, each as written ("class KeyedWrite"), sorted and joined by "; ";
// a defaulted comparison operator makes nothing and is left out.
std::string friendsOf(const QString &body)
{
    static const QRegularExpression friendDecl(QStringLiteral(R"(\bfriend\s+([^;{]*?)\s*[;{])"));
    QStringList out;
    for (auto it = friendDecl.globalMatch(body); it.hasNext();) {
        const QString decl = it.next().captured(1).simplified();
        if (!decl.contains(QLatin1String("operator==")))
            out << decl;
    }
    out.sort();
    return out.join(QLatin1String("; ")).toStdString();
}

// The access of the member declared at `pos` of a class body (a class starts private).
QString accessAt(const QString &body, qsizetype pos)
{
    static const QRegularExpression label(QStringLiteral(R"(\b(public|protected|private)\s*:)"));
    QString access = QStringLiteral("private");
    for (auto it = label.globalMatch(body.left(pos)); it.hasNext();)
        access = it.next().captured(1);
    return access;
}

// Whether every constructor the class body declares is private, and how many it declares.
std::pair<bool, int> constructorsPrivate(const QString &body, const QString &name)
{
    const QRegularExpression ctor(QStringLiteral(R"((?<![\w~])(?:explicit\s+)?)") +
                                  QRegularExpression::escape(name) + QStringLiteral(R"(\s*\()"));
    // A constructor from the type itself hands a key on (a move) or is deleted: it makes none.
    const QRegularExpression fromItself(QStringLiteral(R"(^\s*(?:const\s+)?)") + QRegularExpression::escape(name) +
                                        QStringLiteral(R"(\s*&)"));
    bool allPrivate = true;
    int count = 0;
    for (auto it = ctor.globalMatch(body); it.hasNext();) {
        const auto m = it.next();
        const qsizetype close = body.indexOf(QLatin1Char(')'), m.capturedEnd());
        const QString parameters = body.mid(m.capturedEnd(), close - m.capturedEnd());
        if (fromItself.match(parameters).hasMatch())
            continue;
        ++count;
        allPrivate = accessAt(body, m.capturedStart()) == QLatin1String("private") && allPrivate;
    }
    return {allPrivate, count};
}

bool hasStatic(const QString &body)
{
    static const QRegularExpression word(QStringLiteral(R"(\bstatic\b)"));
    return word.match(body).hasMatch();
}

// The maker of the keyed-write piece, as the compiler sees it from outside the piece.
template<class Piece>
concept MintableFromOutside = requires(QString text)
{
    Piece::mint(text);
};

// What a key's text could be taken from or put into, as the compiler sees it from outside the piece:
// the session's stored commands and held writes, its sending and its question about a key, and the
// piece's own key. Each is a template on the type so the question is asked, not compiled as a call.
template<class Session>
concept SessionHandsOutKeys = requires(Session &s)
{
    s.pending();
} || requires(Session &s)
{
    s.heldWrites();
} || requires(Session &s, QString text)
{
    s.checkCommand(text);
} || requires(Session &s, QString text)
{
    s.forgetCommand(text);
} || requires(Session &s, OfferedCommand c)
{
    s.storedCommand(c);
} || requires(Session &s, PendingCommand c)
{
    s.storedCommand(c);
} || requires(Session &s, PendingCommand c)
{
    s.discardPending(c);
};

template<class Session>
concept SessionSendsForOthers = requires(Session &s, std::function<QCoro::Task<void>()> call, PendingCommand c)
{
    s.money(call, c);
};

template<class Piece>
concept PieceHandsOutItsKey = requires(Piece &w)
{
    w.key();
} || requires(Piece &w)
{
    w.reserveKey();
} || requires(Piece &w)
{
    w.currentKey();
};

template<class Piece>
concept PieceTakesKeyText = requires(Piece &w, DraftInfo d)
{
    w.continueDraft(d);
} || requires(Piece &w, PendingCommand c)
{
    w.resend(c);
};

// A key's text, or the text of a draft's key, read or taken from outside the types.
template<class Key>
concept TextReadableFromOutside = requires(const Key &k)
{
    k.text();
} || requires(const Key &k)
{
    k.m_text;
} || requires(const Key &k)
{
    QString(k);
};

// Why `file` (relative to the source root) may not include the wire's reader of key text, or empty when
// it may. The contract, the live client, the demo server and the records read and make key text where it
// goes on the wire (src/api/), and so do the tests' stand-in servers (tests/). A header under src/ would
// hand the reader to every file that includes it.
QString wireIncludeFault(const QString &file, const QString &text)
{
    static const QRegularExpression include(QStringLiteral(R"(^[ \t]*#[ \t]*include[ \t]*[<"]([^">]*)[">])"),
                                            QRegularExpression::MultilineOption);
    bool includes = false;
    for (auto it = include.globalMatch(text); it.hasNext() && !includes;) {
        const QString target = it.next().captured(1);
        includes = target == QLatin1String("write_key_wire.h") ||
                   target.endsWith(QLatin1String("/write_key_wire.h"));
    }
    if (!includes || file.startsWith(QLatin1String("tests/")))
        return {};
    if (!file.startsWith(QLatin1String("src/api/")))
        return file + QStringLiteral(": reads key text away from the wire");
    if (file.endsWith(QLatin1String(".h")))
        return file + QStringLiteral(": a header hands key text to every file that includes it");
    return {};
}

} // namespace

// A key is made in one place. The compiler holds it so: a key cannot be built from outside the keyed-write
// piece (its one friend) by any constructor, conversion or factory, nor can the piece's maker be called
// from outside. What the compiler cannot see from here is read from the declarations: the type's friends
// are the piece alone, its constructors are private and it has no static member; the piece's own friend
// is the tests' helper, defined once under tests/ and named nowhere else in the program.
TEST(WritePath, TheKeyHasOneMakerTheKeyedWritePiece)
{
    EXPECT_FALSE((std::is_constructible_v<WriteKey, QString>));
    EXPECT_FALSE((std::is_constructible_v<WriteKey, const QString &>));
    EXPECT_FALSE((std::is_constructible_v<WriteKey, const char *>));
    EXPECT_FALSE((std::is_constructible_v<WriteKey, QLatin1String>));
    EXPECT_FALSE((std::is_convertible_v<QString, WriteKey>));
    EXPECT_FALSE(std::is_default_constructible_v<WriteKey>);
    EXPECT_FALSE(std::is_aggregate_v<WriteKey>);
    EXPECT_FALSE(std::is_copy_constructible_v<WriteKey>) << "a key copied can go with a second write";
    EXPECT_FALSE(std::is_copy_assignable_v<WriteKey>) << "a key copied can go with a second write";
    EXPECT_TRUE(std::is_move_constructible_v<WriteKey>) << "a key made by the piece is handed on";
    EXPECT_FALSE(MintableFromOutside<KeyedWrite>) << "the piece's maker is reachable from outside it";
    EXPECT_FALSE(SessionHandsOutKeys<SessionController>) << "the session hands out or takes a key's text";
    EXPECT_FALSE(SessionSendsForOthers<SessionController>) << "a write can be stored under a key of anyone's making";
    EXPECT_FALSE(PieceHandsOutItsKey<KeyedWrite>) << "the piece hands out its key's text";
    EXPECT_FALSE(PieceTakesKeyText<KeyedWrite>) << "the piece takes a key's text from outside";

    const QString src = sourceDir() + QStringLiteral("/src");
    const QString key =
        classBody(codeOnly(readAll(src + QStringLiteral("/api/write_key.h"))), QStringLiteral("WriteKey"));
    ASSERT_FALSE(key.isEmpty()) << "api/write_key.h has no class WriteKey";
    // The wire's reader is a friend too; KeyTextStaysOnTheWire holds it to reading.
    EXPECT_EQ(friendsOf(key), "class KeyWire; class KeyedWrite") << "every friend of WriteKey can make keys";
    const auto [keyCtorsPrivate, keyCtors] = constructorsPrivate(key, QStringLiteral("WriteKey"));
    EXPECT_GT(keyCtors, 0);
    EXPECT_TRUE(keyCtorsPrivate) << "a constructor of WriteKey that is not private";
    EXPECT_FALSE(hasStatic(key)) << "a static member of WriteKey can make keys";

    const QString piece = classBody(codeOnly(readAll(src + QStringLiteral("/screens/keyed_write.h"))),
                                    QStringLiteral("KeyedWrite"));
    ASSERT_FALSE(piece.isEmpty()) << "screens/keyed_write.h has no class KeyedWrite";
    EXPECT_EQ(friendsOf(piece), "struct KeyedWriteTestAccess")
        << "every friend of KeyedWrite can make keys through its maker";
    // The session keeps the stored commands and held writes, whose keys the piece sends again: its one
    // friend is the piece.
    const QString session = classBody(codeOnly(readAll(src + QStringLiteral("/session/session_controller.h"))),
                                      QStringLiteral("SessionController"));
    ASSERT_FALSE(session.isEmpty()) << "session/session_controller.h has no class SessionController";
    EXPECT_EQ(friendsOf(session), "class KeyedWrite") << "every friend of the session can store a key of its making";

    static const QRegularExpression helper(QStringLiteral(R"(\bKeyedWriteTestAccess\b)"));
    QStringList named;
    int files = 0;
    QDirIterator sources(src, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                         QDirIterator::Subdirectories);
    while (sources.hasNext()) {
        const QString path = sources.next();
        const QString file = path.mid(src.size() + 1);
        ++files;
        const qsizetype uses = codeOnly(readAll(path)).count(helper);
        if (uses > (file == QLatin1String("screens/keyed_write.h") ? 1 : 0))
            named << file;
    }
    EXPECT_GT(files, 300) << "the source tree was not found where expected";
    EXPECT_TRUE(named.isEmpty()) << "the program names the tests' way into the piece: "
                                 << named.join(u' ').toStdString();
    static const QRegularExpression definition(QStringLiteral(R"(\bKeyedWriteTestAccess::\w+\s*\([^)]*\)\s*\{)"));
    QStringList defined;
    for (const char *folder : {"src", "tests", "host", "bench", "tools"}) {
        const QString root = sourceDir() + u'/' + QString::fromLatin1(folder);
        QDirIterator all(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                         QDirIterator::Subdirectories);
        while (all.hasNext()) {
            const QString path = all.next();
            if (definition.match(codeOnly(readAll(path))).hasMatch())
                defined << path.mid(sourceDir().size() + 1);
        }
    }
    // Its definitions stand in the tests' support only: the part that makes keys and reads the stores,
    // and the part that looks at a write, linked into the widget programs alone.
    defined.sort();
    EXPECT_EQ(defined.join(u' ').toStdString(), "tests/support/write_keys.cpp tests/support/write_keys_gui.cpp");
}

// The readers of the declarations see each other way to make a key: a second friend, a friend
// function, a constructor out of the private part, a factory.
TEST(WritePath, TheMakerCheckSeesEveryOtherWayToMakeAKey)
{
    const QString base =
        QStringLiteral("class WriteKey\n{\npublic:\n    const QString &text() const { return m_text; }\n"
                       "    friend bool operator==(const WriteKey &, const WriteKey &) = default;\n%1"
                       "private:\n    explicit WriteKey(QString text) : m_text(std::move(text)) {}\n"
                       "    friend class KeyedWrite;\n%2    QString m_text;\n};\n");
    const char *piece = "class KeyedWrite";
    struct Case
    {
        const char *name;
        const char *publicPart;
        const char *privatePart;
        const char *friends;
        bool ctorsPrivate;
        bool factory;
    };
    const Case cases[] = {
        {"as it is", "", "", piece, true, false},
        {"a second friend class", "", "    friend class PendingCommands;\n",
         "class KeyedWrite; class PendingCommands", true, false},
        {"a friend function", "", "    friend WriteKey fromText(QString t);\n",
         "WriteKey fromText(QString t); class KeyedWrite", true, false},
        {"a public constructor", "    explicit WriteKey(QUuid id);\n", "", piece, false, false},
        {"a factory", "    static WriteKey of(QString t);\n", "", piece, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString body = classBody(
            codeOnly(base.arg(QString::fromLatin1(c.publicPart), QString::fromLatin1(c.privatePart))),
            QStringLiteral("WriteKey"));
        EXPECT_EQ(friendsOf(body), c.friends);
        EXPECT_EQ(constructorsPrivate(body, QStringLiteral("WriteKey")).first, c.ctorsPrivate);
        EXPECT_EQ(hasStatic(body), c.factory);
    }
}

// A key's text is read where it goes on the wire, and nowhere else: a send's call holds a key it cannot
// read, a screen listing drafts holds the draft's key without its text, and the one header that reads
// both stands only in the files that put key text on the wire or take it off.
TEST(WritePath, KeyTextStaysOnTheWire)
{
    EXPECT_FALSE(TextReadableFromOutside<WriteKey>) << "a key's text is readable without the wire's reader";
    EXPECT_FALSE(TextReadableFromOutside<DraftKey>)
        << "a draft's key text is readable without the wire's reader";
    EXPECT_FALSE((std::is_constructible_v<DraftKey, QString>)) << "a draft's key can be made from any text";
    EXPECT_FALSE((std::is_constructible_v<WriteKey, DraftKey>)) << "a draft's key goes as a write's key";
    EXPECT_FALSE((std::is_constructible_v<WriteKey, const DraftKey &>))
        << "a draft's key goes as a write's key";
    // A record of what the server keeps: a draft read, copied and compared like its other members.
    EXPECT_TRUE(std::is_default_constructible_v<DraftKey>);
    EXPECT_TRUE(std::is_copy_constructible_v<DraftKey>);
    EXPECT_TRUE(std::equality_comparable<DraftKey>);
    EXPECT_TRUE((std::is_same_v<decltype(DraftInfo::idempotencyKey), std::optional<DraftKey>>));

    const QString root = sourceDir();
    const QString src = root + QStringLiteral("/src");
    const QString types = codeOnly(readAll(src + QStringLiteral("/api/write_key.h")));
    const QString draftKey = classBody(types, QStringLiteral("DraftKey"));
    ASSERT_FALSE(draftKey.isEmpty()) << "api/write_key.h has no class DraftKey";
    // The piece reads the draft's key to send the post under it; the wire reads and makes it.
    EXPECT_EQ(friendsOf(draftKey), "class KeyWire; class KeyedWrite")
        << "every friend of DraftKey reads a draft's key text";
    EXPECT_FALSE(hasStatic(draftKey)) << "a static member of DraftKey can make or read a draft's key";

    // The wire's reader is a friend of the key type, so it could make keys: it names the type only as a
    // key it reads, and it is defined nowhere but in its header.
    const QString wire = codeOnly(readAll(src + QStringLiteral("/api/write_key_wire.h")));
    ASSERT_FALSE(classBody(wire, QStringLiteral("KeyWire")).isEmpty())
        << "api/write_key_wire.h has no class KeyWire";
    static const QRegularExpression named(QStringLiteral(R"(\bWriteKey\b)"));
    static const QRegularExpression read(QStringLiteral(R"(\bconst\s+WriteKey\s*&)"));
    EXPECT_EQ(wire.count(named), wire.count(read)) << "api/write_key_wire.h makes or holds a key";
    EXPECT_GT(wire.count(read), 0);

    static const QRegularExpression readerDefined(QStringLiteral(R"(\bclass\s+KeyWire\b[^;{]*\{)"));
    static const QRegularExpression sourceFile(QStringLiteral(R"(\.(h|hpp|cpp|cc|cxx|inc)$)"));
    QStringList defined;
    QStringList faults;
    QStringList includers;
    int files = 0;
    for (const char *folder : {"src", "tests", "host", "bench", "tools"}) {
        QDirIterator all(root + u'/' + QString::fromLatin1(folder), QDir::Files,
                         QDirIterator::Subdirectories);
        while (all.hasNext()) {
            const QString path = all.next();
            if (!sourceFile.match(path).hasMatch())
                continue;
            const QString file = path.mid(root.size() + 1);
            const QString text = readAll(path);
            ++files;
            if (readerDefined.match(codeOnly(text)).hasMatch())
                defined << file;
            const QString fault = wireIncludeFault(file, text);
            if (!fault.isEmpty())
                faults << fault;
            else if (text.contains(QLatin1String("write_key_wire.h")))
                includers << file;
        }
    }
    EXPECT_GT(files, 500) << "the source tree was not found where expected";
    EXPECT_EQ(defined.join(u' ').toStdString(), "src/api/write_key_wire.h");
    // The readers where key text meets the wire, as the scan must see them.
    for (const char *reader : {"src/api/http/http_orv_api.cpp", "src/api/http/http_money_api.cpp",
                               "src/api/models/session.cpp", "src/api/demo/demo_money_api.cpp"})
        EXPECT_TRUE(includers.contains(QString::fromLatin1(reader)))
            << reader << " was not seen reading key text";
    faults.sort();
    EXPECT_TRUE(faults.isEmpty()) << "key text read away from the wire:\n"
                                  << faults.join(u'\n').toStdString();
}

// The include check tells the wire's files from the rest, whatever form the include takes.
TEST(WritePath, TheWireCheckSeesEveryIncludeOfTheReader)
{
    struct Case
    {
        const char *file;
        const char *text;
        bool fault;
    };
    const Case cases[] = {
        {"src/screens/money/money_drafts.cpp", "#include \"api/write_key_wire.h\"\n", true},
        {"src/app/section_table.cpp", "#include \"api/models/session.h\"\n# include <api/write_key_wire.h>\n",
         true},
        {"src/session/pending_commands.cpp", "  #include \"../api/write_key_wire.h\"\n", true},
        {"host/main.cpp", "#include \"write_key_wire.h\"\n", true},
        {"src/api/http/http_orv_api.h", "#include \"api/write_key_wire.h\"\n", true},
        {"src/api/demo/demo_frame.h", "#include \"api/write_key_wire.h\"\n", true},
        {"src/api/demo/demo_shifts.cpp", "#include \"api/write_key_wire.h\"\n", false},
        {"src/api/models/session.cpp", "#include \"api/write_key_wire.h\"\n", false},
        {"tests/support/scripted_orv_api.cpp", "#include \"api/write_key_wire.h\"\n", false},
        {"tests/screens/bank_import_fixture.h", "#include \"api/write_key_wire.h\"\n", false},
        {"src/screens/keyed_write.cpp", "#include \"api/write_key.h\"\n", false},
        {"src/screens/money/money_drafts.cpp", "// #include \"api/write_key_wire.h\"\n", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(!wireIncludeFault(QString::fromLatin1(c.file), QString::fromLatin1(c.text)).isEmpty(),
                  c.fault)
            << c.file << ": " << c.text;
}

TEST(WritePath, EveryContractWriteTakesTheKeyOrSaysWhyItIsNotHeld)
{
    const QString root = sourceDir();
    const QString src = root + QStringLiteral("/src");
    const std::map<QString, QString> operations = contractOperations(src);
    const QSet<QString> writes = allContractWrites(src);
    // The contract has well over a hundred writes; far fewer means the reading went wrong.
    EXPECT_GT(writes.size(), 100);
    for (const char *known :
         {"createMoney", "refund", "settleReferralReward", "requestSalarySettings", "login"})
        EXPECT_TRUE(writes.contains(QString::fromLatin1(known))) << known;
    EXPECT_FALSE(writes.contains(QStringLiteral("commandStatus")));

    // A key under any name is the key type; the one text named so is an account's reference.
    static const QRegularExpression textKey(QStringLiteral(R"(\bQString\s*&?\s*(\w*[kK]ey)\b)"));
    const std::map<QString, QString> notHeld = notHeldList(root);
    ASSERT_FALSE(notHeld.empty()) << "ARCHITECTURE.md has no list of the writes that are not held";
    QStringList faults;
    for (const QString &name : writes) {
        const QString &parameters = operations.at(name);
        for (auto it = textKey.globalMatch(parameters); it.hasNext();) {
            const QString key = it.next().captured(1);
            if (!(name == QLatin1String("settleReferralReward") && key == QLatin1String("accountKey")))
                faults << name + QStringLiteral(": its key ") + key +
                              QStringLiteral(" is text, not a WriteKey");
        }
        const bool keyed = takesWriteKey(parameters);
        const auto listed = notHeld.find(name);
        if (!keyed && listed == notHeld.end())
            faults << name +
                          QStringLiteral(": takes no key and is not in the list of writes that are not held");
        if (keyed && listed != notHeld.end())
            faults << name +
                          QStringLiteral(": takes a key, yet the list of writes that are not held names it");
        if (listed != notHeld.end() && listed->second.size() < 20)
            faults << name + QStringLiteral(": the list gives no reason");
    }
    for (const auto &[name, reason] : notHeld)
        if (!writes.contains(name))
            faults << name +
                          QStringLiteral(": listed as a write that is not held, but it is no contract write");
    faults.sort();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// A keyless write can be called anywhere, and a keyed one with a key carried out of the send that made
// it (moved into a member, then used for another write): each of the program's calls stands where the
// piece runs it.
TEST(WritePath, EveryWriteOfTheProgramGoesThroughTheKeyedWritePiece)
{
    const QString src = sourceDir() + QStringLiteral("/src");
    ASSERT_TRUE(QFile::exists(src)) << src.toStdString();
    const QSet<QString> writes = contractWrites(src);
    for (const char *known : {"createCategory", "setUserRoles", "createCustomer", "createMoney", "refund"})
        EXPECT_TRUE(writes.contains(QString::fromLatin1(known))) << known;

    std::map<std::pair<std::string, std::string>, int> allowed;
    for (const Allowed &a : kAllowed)
        allowed[{a.file, a.operation}] = 0;
    QStringList offenders;
    int files = 0;
    for (const char *folder : {"screens", "widgets", "shell", "app", "services"}) {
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
    for (const auto &[entry, hits] : allowed) {
        EXPECT_GT(hits, 0) << entry.first << ": " << entry.second
                           << " is on the keyed-write piece now: take it off the allowed list";
        EXPECT_LE(hits, 1) << entry.first << ": " << entry.second
                           << " is allowed once; a second call off the piece needs its own reason";
    }
}

} // namespace write_path_test
