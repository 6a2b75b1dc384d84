// Typing into the money form's comment on the demo server, offscreen, with the application's theme: the
// cost of one keystroke (the key event, what the form does with the change, and the repaint) in a comment
// that already holds 0, 2,500 or 5,000 characters, and the mean over typing 5,000 characters one by one.
// Budget: under 1 ms per keystroke; a run over it is reported as an error.
// Run pinned to one core: taskset -c 0 build/release/bench/money_form_bench
#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "money/money.h"
#include "screens/money/money_form.h"
#include "session/memory_secure_store.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "theme/orv_theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

using namespace orv;

namespace {

constexpr double kBudgetMs = 1.0;

QApplication &app()
{
    static int argc = 1;
    static char name[] = "money_form_bench";
    static char *argv[] = {name, nullptr};
    static QApplication *instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto *a = new QApplication(argc, argv);
        OrvTheme::light().apply(*a);
        return a;
    }();
    return *instance;
}

// The money-in form of the demo's accountant in a 1366 × 800 window, loaded and drawn.
struct OpenForm
{
    OpenForm()
    {
        app();
        DemoOptions options;
        options.latency = std::chrono::milliseconds(0);
        api = std::make_unique<FakeOrvApi>(options);
        services.api = api.get();
        // The form's writes run through the session, as in the program.
        session = std::make_unique<SessionController>(*api, store);
        services.session = session.get();
        window = std::make_unique<QWidget>();
        ServicesScope::attach(window.get(), &services);
        window->resize(1366, 800);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        form = new MoneyFormScreen(services, Direction::Inflow);
        layout->addWidget(form);
        window->show();
        QElapsedTimer waited;
        waited.start();
        while ((form->isLoading() || form->isLoadingItems()) && waited.elapsed() < 10000)
            QApplication::processEvents();
        comment = form->commentField();
        comment->setFocus();
        QApplication::processEvents();
    }

    // One key as the keyboard delivers it, then the event loop's turn (layout, deferred deletes, paint).
    void type(QChar c)
    {
        const QString text(c);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, text);
        QApplication::sendEvent(comment, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, text);
        QApplication::sendEvent(comment, &release);
        QApplication::processEvents();
    }

    static QChar letter(int i)
    {
        static const QString words = QStringLiteral("Aprel oyi uchun ijara toʻlovi, shartnoma 17. ");
        return words.at(i % words.size());
    }

    std::unique_ptr<FakeOrvApi> api;
    MemorySecureStore store;
    std::unique_ptr<SessionController> session;
    Services services;
    std::unique_ptr<QWidget> window;
    MoneyFormScreen *form = nullptr;
    QPlainTextEdit *comment = nullptr;
};

// One keystroke at the end of a comment of state.range(0) characters.
void BM_CommentKeystroke(benchmark::State &state)
{
    OpenForm f;
    QString text;
    for (int i = 0; i < state.range(0); ++i)
        text += OpenForm::letter(i);
    f.comment->setPlainText(text);
    f.comment->moveCursor(QTextCursor::End);
    QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        f.type(OpenForm::letter(i++));
        state.PauseTiming();
        // Keep the length where it was measured.
        QTextCursor cursor = f.comment->textCursor();
        cursor.deletePreviousChar();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CommentKeystroke)->Arg(0)->Arg(2500)->Arg(5000)->Unit(benchmark::kMicrosecond);

// 5,000 characters typed one by one into an empty comment: the mean cost of a keystroke.
void BM_TypeFiveThousandCharacters(benchmark::State &state)
{
    constexpr int kKeys = 5000;
    double meanMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        OpenForm f;
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kKeys; ++i)
            f.type(OpenForm::letter(i));
        meanMs = double(t.nsecsElapsed()) / 1e6 / kKeys;
        benchmark::DoNotOptimize(f.comment->document()->characterCount());
        state.PauseTiming();
        if (f.comment->toPlainText().size() != kKeys)
            state.SkipWithError("the comment does not hold what was typed");
        state.ResumeTiming();
    }
    state.counters["ms_per_key"] = meanMs;
    if (meanMs >= kBudgetMs)
        state.SkipWithError("a keystroke in the comment costs 1 ms or more");
}
BENCHMARK(BM_TypeFiveThousandCharacters)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
