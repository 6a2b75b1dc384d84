/*
 * Checks the reading of HTTP/1.x answers and the writing of requests on literal bytes, with no
 * socket involved. The answer tables go through a helper that feeds an AnswerParser piece by
 * piece, optionally ends the stream, and copies the parser's final state into a plain struct for
 * comparison. The test with a head callback drives the parser directly, because it must refuse a
 * body midway. The request tests fill an HttpRequest and compare the head and body that
 * encodeRequest returns, down to the order of the headers.
 */
#include "api/http/http_wire.h"

#include <gtest/gtest.h>

namespace http_wire_test {

using namespace orv;

namespace {

struct Parsed
{
    bool done = false;
    bool failed = false;
    bool cut = false;
    int status = 0;
    QByteArray body;
    bool keepAlive = false;
    qsizetype surplus = 0;
};

// Feeds the bytes in pieces of `step` (all at once when 0), then ends the stream when asked.
Parsed parse(const QByteArray &bytes, qsizetype step, bool end)
{
    // The last piece may be shorter than the step: 12 bytes with a step of 7 go in as 7 and 5.
    // Empty input skips the loop, so only the end of the stream can then change the state.
    AnswerParser p;
    Parsed out;
    p.onBody = [&out](QByteArrayView piece) {
        out.body += piece;
        return true;
    };
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype n = step == 0 ? bytes.size() - at : std::min(step, bytes.size() - at);
        const qsizetype used = p.feed(QByteArrayView(bytes).sliced(at, n));
        at += n;
        if (used < n || p.isDone() || p.hasFailed()) {
            // The position has already moved past this piece, so the surplus is the unused tail of
            // the piece plus everything not yet fed.
            out.surplus = n - used + (bytes.size() - at);
            break;
        }
    }
    // This runs even after a complete answer, since a close that follows a whole body must leave
    // it done and not cut.
    if (end)
        p.endOfStream();
    out.done = p.isDone();
    out.failed = p.hasFailed();
    out.cut = p.isCut();
    out.status = p.status();
    out.keepAlive = p.keepAlive();
    return out;
}

TEST(AnswerParser, KnowsWhenAnAnswerIsWhole)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool endOfStream;
        bool done;
        bool cut;
        QByteArray body;
        bool keepAlive;
    };
    // The rows pair framings with the way the stream ends. A body without length or chunks is
    // whole only at the close, while a counted body is whole at its last byte, so 5 of 9 promised
    // bytes are cut. A last chunk of size 0 is not enough: the blank line after the trailers must
    // come too. A 304 is done at its head although it announces 50 bytes.
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, true, false, "hello", true},
        {"length, then the close", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", true, true, false,
         "hello", true},
        {"length longer than the body", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello", true, false,
         true, "hello", true},
        {"no reason, bare LF", "HTTP/1.1 204\nX: 1\n\n", false, true, false, "", true},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;ext=1\r\nhello\r\n1\r\n!\r\n0\r\nT: "
         "x\r\n\r\n",
         false, true, false, "hello!", true},
        {"chunked without its last chunk",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", true, false, true, "hello",
         true},
        {"chunked without the end of its trailers",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n", true, false, true,
         "hello", true},
        {"until the close", "HTTP/1.1 200 OK\r\n\r\nall of it", true, true, false, "all of it", false},
        {"until the close, still open", "HTTP/1.1 200 OK\r\n\r\nall of it", false, false, false, "all of it",
         false},
        {"interim answers are skipped",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early\r\nLink: x\r\n\r\nHTTP/1.1 201 "
         "Created\r\nContent-Length: 2\r\n\r\nok",
         false, true, false, "ok", true},
        {"connection close", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 0\r\n\r\n", false, true,
         false, "", false},
        {"HTTP/1.0", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", false, true, false, "ok", false},
        {"304 has no body", "HTTP/1.1 304 Not Modified\r\nContent-Length: 50\r\n\r\n", false, true, false, "",
         true},
        {"agreeing lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2, 2\r\nContent-Length: 2\r\n\r\nok", false,
         true, false, "ok", true},
        {"head cut", "HTTP/1.1 200 OK\r\nContent-Le", true, false, true, "", false},
        {"nothing at all", "", true, false, true, "", false},
    };
    for (const Case &c : cases) {
        // The result must not depend on where the network splits the bytes. A step of 1 separates
        // each CR from its LF and breaks up chunk sizes, and 7 cuts at uneven places.
        for (const qsizetype step : {qsizetype(0), qsizetype(1), qsizetype(7)}) {
            const Parsed p = parse(c.bytes, step, c.endOfStream);
            EXPECT_EQ(p.done, c.done) << c.name << " / " << step;
            EXPECT_EQ(p.cut, c.cut) << c.name << " / " << step;
            EXPECT_EQ(p.body, c.body) << c.name << " / " << step;
            // The expected keepAlive counts only for a finished answer; in the other rows its
            // value is never compared.
            if (c.done) {
                EXPECT_EQ(p.keepAlive, c.keepAlive) << c.name;
            }
        }
    }
}

TEST(AnswerParser, RefusesWhatIsNotAnHttpAnswer)
{
    // Some rows differ little from accepted ones: 101 fails although 100 and 103 are skipped, and
    // lengths 2 and 3 conflict where 2 and 2 agree. In the last row the size 2 covers "ab", so "c"
    // stands where the line end must be.
    const char *cases[] = {
        "SSH-2.0-OpenSSH\r\n\r\n",
        "HTTP/2 200\r\n\r\n",
        "HTTP/1.1 2000 OK\r\n\r\n",
        "HTTP/1.1 20 OK\r\n\r\n",
        "HTTP/1.1 101 Switching Protocols\r\n\r\n",
        "HTTP/1.1 200 OK\r\nBad Header: x\r\n\r\n",
        "HTTP/1.1 200 OK\r\n: no name\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nok",
        "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n",
    };
    for (const char *c : cases) {
        const Parsed p = parse(c, 0, true);
        EXPECT_TRUE(p.failed) << c;
        EXPECT_FALSE(p.done) << c;
    }

    // A head without end cannot grow without bound.
    QByteArray endless = "HTTP/1.1 200 OK\r\nX: ";
    // The filler alone fills the limit and the 20 bytes before it push the head over. The stream
    // is not ended here, so the failure has to come from the size.
    endless += QByteArray(AnswerParser::kMaxHeadBytes, 'a');
    EXPECT_TRUE(parse(endless, 0, false).failed);
    QByteArray many = "HTTP/1.1 200 OK\r\n";
    // Counting up to and including the limit makes one header too many. The names differ, so
    // joining repeated names cannot lower the count.
    for (int i = 0; i <= AnswerParser::kMaxHeaderCount; ++i)
        many += "X-" + QByteArray::number(i) + ": 1\r\n";
    EXPECT_TRUE(parse(many + "\r\n", 0, false).failed);
}

TEST(AnswerParser, BytesAfterAWholeAnswerAreNotUsed)
{
    const Parsed p = parse("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokEXTRA", 0, false);
    EXPECT_TRUE(p.done);
    EXPECT_EQ(p.body, "ok");
    EXPECT_EQ(p.surplus, 5);
}

TEST(AnswerParser, HeadersAndAStoppedBody)
{
    AnswerParser p;
    bool headSeen = false;
    // The length is already known when this callback runs. Here 5 exceeds 4, so it returns false
    // and the parser stops.
    p.onHead = [&] {
        headSeen = true;
        return p.contentLength() <= 4;
    };
    p.feed("HTTP/1.1 200 OK\r\nX-A: 1\r\nx-a: 2\r\nX-Folded: a\r\n  b\r\nContent-Length: 5\r\n\r\nhel");
    EXPECT_TRUE(headSeen);
    EXPECT_TRUE(p.isStopped()) << "the body was refused at its head";
    // Names match without regard to case, and repeated values are joined in order of arrival. A
    // folded line is joined to its value by a single space.
    EXPECT_EQ(p.headers().value("X-A"), QByteArray("1, 2"));
    EXPECT_EQ(p.headers().value("x-folded"), QByteArray("a b"));
    EXPECT_EQ(p.framing(), AnswerParser::Framing::Length);
}

TEST(EncodeRequest, OriginFramingAndTheCallersHeaders)
{
    HttpRequest r;
    r.method = "POST";
    r.url = QUrl(QStringLiteral("http://127.0.0.1:8080/v1/x%2Fy?q=a%20b"));
    r.headers.set("Accept", QByteArray("application/json"));
    // Host, Content-Length and Connection belong to the encoder: the first two are rebuilt from
    // the URL and the body, and the third is left out. A caller's wrong length of 1 would
    // otherwise cut the two-byte body short.
    r.headers.set("Host", QByteArray("evil.test"));
    r.headers.set("Content-Length", QByteArray("1"));
    r.headers.set("Connection", QByteArray("upgrade"));
    r.body = "{}";
    const RequestWire w = encodeRequest(r);
    EXPECT_EQ(w.head,
              "POST /v1/x%2Fy?q=a%20b HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nAccept: application/json\r\n"
              "Accept-Encoding: identity\r\nContent-Length: 2\r\n\r\n");
    EXPECT_EQ(w.body, "{}");

    r.method = "GET";
    r.body.clear();
    r.url = QUrl(QStringLiteral("https://api.test/v1/x"));
    r.headers = HttpHeaders();
    // A GET without a body carries no Content-Length, and a URL without a port gives a Host
    // without one.
    EXPECT_EQ(encodeRequest(r).head,
              "GET /v1/x HTTP/1.1\r\nHost: api.test\r\nAccept-Encoding: identity\r\n\r\n");

    r.method = "POST";
    r.url = QUrl(QStringLiteral("https://[::1]:8443/v1/x"));
    EXPECT_TRUE(encodeRequest(r).head.contains("Host: [::1]:8443\r\n"));
    EXPECT_TRUE(encodeRequest(r).head.contains("Content-Length: 0\r\n")) << "an empty write says so";
}

TEST(EncodeRequest, FormsGetABoundaryTheirDataDoesNotHold)
{
    HttpRequest r;
    r.method = "POST";
    r.url = QUrl(QStringLiteral("https://api.test/v1/up"));
    r.headers.set("Content-Type", QByteArray("application/json"));
    // The explicit size 4 keeps the leading zero byte, which would otherwise end the literal. The
    // quote in the file name and the line break in the type test that neither can break out of its
    // header line.
    r.multipart = MultipartForm{{QStringLiteral("file"), QByteArray("\x00\xff--", 4),
                                 QStringLiteral("a\"b.pdf"), QByteArray("application/pdf\r\nX: 1")},
                                {QStringLiteral("note"), QByteArray("izoh"), QString(), QByteArray()}};
    const RequestWire w = encodeRequest(r);
    const qsizetype at = w.head.indexOf("Content-Type: multipart/form-data; boundary=");
    ASSERT_GE(at, 0);
    EXPECT_EQ(w.head.count("Content-Type:"), 1) << "the caller's type gives way to the form's";
    // The boundary changes with each call, so it is read back from the head; 44 is the length of
    // the searched text before it.
    const QByteArray boundary = w.head.mid(at + 44, w.head.indexOf("\r\n", at) - at - 44);
    EXPECT_EQ(
        w.body,
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a%22b.pdf\"\r\n" +
            "Content-Type: application/pdfX: 1\r\n\r\n" + QByteArray("\x00\xff--", 4) + "\r\n--" + boundary +
            "\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nizoh\r\n--" + boundary + "--\r\n");
    EXPECT_TRUE(w.head.contains("Content-Length: " + QByteArray::number(w.body.size())));
    EXPECT_NE(encodeRequest(r).body, w.body) << "a new boundary for every send";
}

} // namespace

} // namespace http_wire_test
