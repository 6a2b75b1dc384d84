/*
 * Lays out one row of the meeting history as a dialog: a headline, a card with two durations and a
 * result pill, an attendance bar and a grid of labelled figures. The constructor fills these once
 * from the dialog's own copy of the row. What changes afterwards is the recording part: a press on
 * the watch button starts a coroutine that fetches the address, checks it and hands it to the
 * browser. That coroutine records its progress in the opening flag and the error label's text, and
 * showState brings the widgets in line with both.
 */
#include "screens/meetings/meeting_history_detail.h"

#include "api/api_error.h"
#include "api/labels.h"
#include "l10n/tr.h"
#include "platform/platform.h"
#include "platform/spawn.h"
#include "screens/meetings/meet_kit.h"
#include "services/meetings/meetings_api.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/layout_kit.h"
#include "widgets/plain_label.h"
#include "widgets/text_line.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace orv {

namespace {

// The switch has no default, so compiler switch warnings can point at a result added later. The
// return after it covers a value outside the enum, which is coloured like a missed meeting.
QColor detailResultColor(MeetingResult r)
{
    switch (r) {
    case MeetingResult::Attended: return meetcolor::green();
    case MeetingResult::Late: return meetcolor::amber();
    case MeetingResult::LeftEarly: return meetcolor::orange();
    case MeetingResult::Missed: return meetcolor::red();
    }
    return meetcolor::red();
}

QString detailHostText(const MeetingHistoryRow &row)
{
    if (row.isHost)
        return orv::tr("meet.youHost");
    return orv::tr("meet.host", {{QStringLiteral("name"), row.hostName.value_or(QStringLiteral("—"))}});
}

} // namespace

// The base class is initialised before the members, so the title is read while the row is still
// whole. After the move the parameter must not be used, hence the reference to m_row in the body.
MeetingHistoryDetailDialog::MeetingHistoryDetailDialog(QWidget *context, MeetingHistoryRow row, MeetingsApi &api)
    : OrvDialog(context, row.title())
    , m_row(std::move(row))
    , m_api(api)
{
    setObjectName(QStringLiteral("meeting-history-detail"));
    setMaximumWidth(560);
    content()->setSpacing(Space::kL);
    const MeetingHistoryRow &r = m_row;
    const QColor color = detailResultColor(r.result);
    // A meeting without a recorded start is dated by its scheduled time, both in the headline and
    // in the start and end line.
    const std::optional<QDateTime> start = r.startedAt ? r.startedAt : r.scheduledAt;

    content()->addWidget(new TextLine(meetDate(start) + QStringLiteral(" · ") + detailHostText(r),
                                      Tx::bodyMuted()));

    auto *box = new QWidget;
    auto *boxRow = lay::row(box, Space::kPage);
    // The braced list is deduced as one initializer list, so both pairs need the same type; a
    // figure of another numeric type would not compile here.
    for (const auto &[key, seconds] : {std::pair{"meet.d.attended", r.attendedSeconds},
                                       std::pair{"meet.d.duration", r.meetingDurationSeconds}}) {
        auto *cell = new QVBoxLayout;
        cell->setSpacing(Space::kXxs);
        cell->addWidget(new TextLine(orv::tr(key), Tx::caption().withColor(Pal::muted())));
        cell->addWidget(new TextLine(meetDuration(seconds), Tx::keyFigure()));
        boxRow->addLayout(cell);
    }
    boxRow->addStretch(1);
    boxRow->addWidget(new MeetPill(label(r.result), color), 0, Qt::AlignVCenter);
    content()->addWidget(new MeetCard(box, 14));
    content()->addWidget(new PercentBar(r.attendancePercent, 420));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(Space::kL);
    grid->setVerticalSpacing(Space::kM);
    grid->setColumnMinimumWidth(0, 190);
    struct Line
    {
        const char *key;
        QString value;
        std::optional<QColor> color;
    };
    const QColor brown(0x8A, 0x4D, 0x06);
    const QColor darkRed(0xA3, 0x20, 0x2F);
    // The colour marks the figure behind a poor result: the first join when late, the last leave
    // when the user left early. Camera time is tinted only above a minute: 45 seconds is shown as
    // a plain duration, 61 turns brown, and zero or less reads as none.
    const std::vector<Line> lines{
        {"meet.d.startEnd", meetDayTime(start) + QStringLiteral(" – ") + meetTime(r.endedAt), std::nullopt},
        {"meet.d.planned",
         meetDayTime(r.scheduledAt) + QStringLiteral(" · ") +
             orv::tr("meet.min", {{QStringLiteral("n"), meetMinutes(r.plannedSeconds)}}),
         std::nullopt},
        {"meet.d.firstJoin", meetDayTime(r.joinedAt),
         r.result == MeetingResult::Late ? std::optional<QColor>(brown) : std::nullopt},
        {"meet.d.lastLeave", meetDayTime(r.leftAt),
         r.result == MeetingResult::LeftEarly ? std::optional<QColor>(meetcolor::orange()) : std::nullopt},
        {"meet.d.joins", QString::number(r.joinsCount), std::nullopt},
        {"meet.d.camOff", r.cameraOffSeconds <= 0 ? orv::tr("meet.d.none") : meetDuration(r.cameraOffSeconds, true),
         r.cameraOffSeconds > 60 ? std::optional<QColor>(brown) : std::nullopt},
        {"meet.d.face",
         orv::tr("meet.d.faceVal", {{QStringLiteral("a"), r.faceChecksPassed}, {QStringLiteral("b"), r.faceChecksFailed}}),
         r.faceChecksFailed >= 1 ? std::optional<QColor>(darkRed) : std::nullopt},
    };
    int i = 0;
    for (const Line &line : lines) {
        grid->addWidget(new TextLine(orv::tr(line.key), Tx::body().withColor(Pal::muted())), i, 0);
        auto *value = new TextLine(line.value, line.color ? Tx::bodyStrong().withColor(*line.color) : Tx::bodyStrong());
        // Cuts the seven characters of "meet.d." from the key, so "meet.d.joins" gives the object
        // name "detail-joins". A key with a longer or shorter prefix would be cut in the wrong
        // place.
        value->setObjectName(QStringLiteral("detail-") + QString::fromLatin1(line.key).mid(7));
        grid->addWidget(value, i, 1);
        ++i;
    }
    content()->addLayout(grid);

    // The watch button and the error label exist only when there is a recording and the user may
    // view it. Otherwise both pointers stay null, which is why the other methods test them.
    if (r.hasRecording) {
        if (!r.canViewRecording) {
            content()->addWidget(new PlainLabel(orv::tr("meet.d.recNoAccess"), Tx::bodyMuted()));
        } else {
            auto *recRow = new QHBoxLayout;
            m_watch = Btn::primary(orv::tr("meet.d.watch"), {.icon = Glyph::ArrowForward,
                                                        .key = QStringLiteral("detail-watch"),
                                                        .onPressed = [this] { spawn(openRecording(), "meeting recording"); }});
            m_watch->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
            recRow->addWidget(m_watch);
            m_error = new PlainLabel(QString(), Tx::caption().withColor(darkRed));
            m_error->setObjectName(QStringLiteral("detail-error"));
            m_error->setWordWrap(true);
            m_error->hide();
            recRow->addWidget(m_error, 1);
            recRow->addStretch(0);
            content()->addLayout(recRow);
        }
    }
    addAction(Btn::secondary(orv::tr("btn.close"), {.key = QStringLiteral("detail-close"), .onPressed = [this] { reject(); }}));
}

MeetingHistoryDetailDialog::~MeetingHistoryDetailDialog() = default;

// Empty both when nothing has failed and when the dialog has no error label.
QString MeetingHistoryDetailDialog::errorText() const
{
    return m_error ? m_error->text() : QString();
}

// Must be called after a change of m_opening or of the error text, since neither updates the
// widgets' busy state or visibility by itself.
void MeetingHistoryDetailDialog::showState()
{
    if (m_watch)
        m_watch->setBusy(m_opening);
    if (m_error)
        m_error->setVisible(!m_error->text().isEmpty());
}

QCoro::Task<> MeetingHistoryDetailDialog::openRecording()
{
    // The flag is set before the first suspension, so a second press during a request returns here
    // and no second request starts.
    if (m_opening)
        co_return;
    m_opening = true;
    if (m_error)
        m_error->clear();
    showState();
    // The dialog can be closed and destroyed during the wait. The guard lives in the coroutine
    // frame, so it can still be tested when the members are gone.
    QPointer<MeetingHistoryDetailDialog> self(this);
    QString error;
    try {
        auto call = m_api.recordingUrl(m_row.meetingId);
        const QString address = co_await std::move(call);
        if (!self)
            co_return;
        // The address comes from the server: only an https address goes to the browser.
        const QUrl url(address, QUrl::StrictMode);
        // The tests run from left to right, so the browser is asked only after the address has
        // passed them: an http address stops at the scheme. A refusal by the platform ends in the
        // same message.
        if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty() ||
            !Platform::current().openUrl(url))
            error = orv::tr("meet.d.recFailed");
    } catch (const ApiError &e) {
        error = errorDisplayText(e);
    } catch (const std::exception &) {
        error = orv::tr("meet.d.recFailed");
    }
    // A failed request skips the check inside the try block, so the dialog is tested again before
    // its members are touched.
    if (!self)
        co_return;
    m_opening = false;
    // After a success the text is empty, and showState then keeps the label hidden.
    if (m_error)
        m_error->setText(error);
    showState();
}

} // namespace orv
