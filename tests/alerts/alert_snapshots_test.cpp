// Pictures of the alert-call card in the three languages at 1366 × 800, written only when
// ORV_SNAP_DIR is set (alerts/<lang>/<name>.png), for a person to look at. The checks run either way:
// the card builds in every language, stays within its width and keeps every label whole.
#include "alert_fakes.h"
#include "l10n/l10n.h"
#include "lang_guard.h"
#include "screens/alerts/alert_call_dialog.h"
#include "wait.h"
#include "widgets/btn.h"
#include "widgets/modal_place.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace alert_snapshots_test {

using namespace orv;
using namespace orv::test;

namespace {

// Succeeds at once and records nothing: the scenes look only at the card.
QCoro::Task<> noAck(QString)
{
    co_return;
}

// The path is taken by value, so the coroutine keeps its own copy; no path is the answer of a
// failed download.
QCoro::Task<std::optional<QString>> givePath(std::optional<QString> path)
{
    co_return path;
}

struct Scene
{
    const char *name;
    AlertCall call;
    int waiting;
    // 0: leave it ringing; 1: answer (and play 2.5 s when there is audio).
    bool answer;
    // Empty when the scene asks for no audio, false when the download fails, true when it yields
    // the WAV file.
    std::optional<bool> audioFetched;
};

class AlertSnapshots : public ::testing::TestWithParam<AppLang>
{
};

} // namespace

TEST_P(AlertSnapshots, RingingPlayingAndReading)
{
    // In force for the whole test body, so the cards of all scenes are built in the language under
    // test.
    LangGuard lang(GetParam());
    FakeAlertClock clock;
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("m.wav"));
    {
        // The inner block closes the file, so its bytes are on disk before a scene hands out the
        // path.
        QFile f(wav);
        f.open(QIODevice::WriteOnly);
        f.write(buildRingWav());
    }

    AlertCall critical = alertCall(1, QStringLiteral("https://cdn.example.uz/1.wav"), 5000);
    critical.title = QStringLiteral("Kassada kamomad: Chilonzor filiali");
    critical.text = QStringLiteral(
        "Smena yopilishida naqd pul hisobi 1 250 000 soʻmga kam chiqdi. Kassirga qoʻngʻiroq qiling.");
    critical.orderNumber = QStringLiteral("507");
    critical.product = QStringLiteral("Oltin uzuk 585, 3,2 g — mijoz buyurtmasi, toʻlov qismlarga boʻlingan");
    critical.detail = QStringLiteral("Smena: Aziza Karimova, 09:00–18:00");
    AlertCall warning = alertCall(2, QStringLiteral("https://cdn.example.uz/2.wav"), 5000);
    warning.severity = QStringLiteral("warning");
    warning.isTest = true;
    warning.title = QStringLiteral("Ombor qoldigʻi tekshiruvi");
    warning.detail = QStringLiteral("Tekshiruv: 14 ta pozitsiya");
    AlertCall textOnly = alertCall(3);
    textOnly.title = QStringLiteral("Bank koʻchirmasi kelmadi");

    // Two scenes end without sound for different reasons: "audio-failed" has an audio address but
    // gets no file, "reading" has no address at all.
    const Scene scenes[] = {
        {"ringing", critical, 2, false, std::nullopt},
        {"playing", warning, 0, true, true},
        {"audio-failed", critical, 1, true, false},
        {"reading", textOnly, 0, true, std::nullopt},
    };
    // Each scene gets its own window, place and sound state; only the clock and the folder are
    // shared.
    for (const Scene &scene : scenes) {
        QWidget root;
        root.resize(1366, 800);
        root.setAutoFillBackground(true);
        auto *place = new ModalPlace(&root);
        root.show();
        auto device = std::make_shared<FakeSoundDevice::State>();
        AlertDialogInputs in;
        in.call = scene.call;
        in.ringSeconds = 45;
        // The sound and the card run on the same clock, so one advance() moves the play and its
        // progress bar together.
        in.sound = std::make_shared<SystemAlertSound>(std::make_unique<FakeSoundDevice>(device),
                                                      dir.filePath(QStringLiteral("alerts")), clock);
        in.ack = noAck;
        // Empty and false both become "no file" here; what tells the scenes apart is the audio
        // address of the call.
        const std::optional<QString> fetched =
            scene.audioFetched.value_or(false) ? std::optional(wav) : std::nullopt;
        in.fetchAudio = [fetched] { return givePath(fetched); };
        in.waiting = scene.waiting;
        auto *dialog = new AlertCallDialog(in, clock);
        place->showPage(dialog);
        if (scene.answer) {
            dialog->answer();
            QCoreApplication::processEvents();
            // Half of the 5000 ms message, so the "playing" picture shows a bar at one half. A
            // card shown for reading is still open, as it closes only after 30 s.
            clock.advance(2500);
        }
        // The pulse is held at one point and the animations are waited for, so neither the widths
        // nor the picture depend on the moment they are taken.
        dialog->freezePulse(0.35);
        orv::test::waitForAnimations();

        QWidget *card = dialog->findChild<QWidget *>(QStringLiteral("alert_call"));
        ASSERT_TRUE(card) << scene.name;
        EXPECT_LE(card->width(), 460) << scene.name;
        EXPECT_GE(card->width(), 360) << scene.name;
        // The dialog's offset in the root moves the card's rectangle into root coordinates, where
        // it must lie wholly inside the 1366 × 800 window.
        EXPECT_TRUE(root.rect().contains(card->geometry().translated(dialog->mapTo(&root, QPoint()))))
            << scene.name;
        for (Btn *b : dialog->findChildren<Btn *>()) {
            if (b->isVisible()) {
                EXPECT_GE(b->width(), b->sizeHint().width())
                    << scene.name << " " << b->objectName().toStdString();
            }
        }
        // A label that wraps may be narrower than its hint, because its text goes on in the next
        // line; a single-line label would be cut off.
        for (QLabel *l : dialog->findChildren<QLabel *>()) {
            if (l->isVisible() && !l->wordWrap()) {
                EXPECT_GE(l->width(), l->sizeHint().width()) << scene.name << " " << l->text().toStdString();
            }
        }

        const QString out = qEnvironmentVariable("ORV_SNAP_DIR");
        if (!out.isEmpty()) {
            // A folder for each language keeps the three runs from overwriting each other's
            // pictures. It is made first because save() creates no folders.
            const QString folder = QDir(out).filePath(QStringLiteral("alerts/") + code(L10n::lang()));
            QDir().mkpath(folder);
            root.grab().save(QDir(folder).filePath(QString::fromLatin1(scene.name) + QStringLiteral(".png")));
        }
        // Takes the card down before the window is destroyed at the end of the round.
        place->closeAll();
    }
}

INSTANTIATE_TEST_SUITE_P(Langs, AlertSnapshots, ::testing::Values(AppLang::Uz, AppLang::Ru, AppLang::En));

} // namespace alert_snapshots_test
