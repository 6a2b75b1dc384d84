#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace orv {

class ProgressLine;
class StaleBanner;

// The untyped part of AsyncView: the load state, the generation rule and what is shown.
//
// Shown, in this order: no data and an error → an ErrorState with a retry; data → the content built
// from it, under a stale-data banner when the last refresh failed (not when compact) and under a thin
// progress bar while a refresh runs; neither → a loading box (120 high when compact, else 240).
class AsyncViewBase : public QWidget
{
    Q_OBJECT
public:
    ~AsyncViewBase() override;

    // Starts a new load. Completes, never with an error, once this load has been applied or dropped:
    // only the newest load ever reaches the screen, and a failed refresh keeps the data already shown.
    QCoro::Task<> reload();
    // Identifies what is loaded (a period, a filter). A key that is not equal to the current one drops
    // the data and loads again after the current event; equal keys (both none too) change nothing.
    void setReloadKey(const QVariant &key);
    // Starts the first load now instead of at the first showing, for a view that waits behind a hidden
    // tab; later key changes then load at once too. Does nothing once started.
    void start();
    const QVariant &reloadKey() const { return m_reloadKey; }

    bool isCompact() const { return m_compact; }
    bool isLoading() const { return m_loading; }
    virtual bool hasData() const = 0;
    const std::exception_ptr &error() const { return m_error; }
    // Loads started so far; 0 at creation.
    quint64 generation() const { return m_generation; }
    // The reload key that was current when the data was loaded.
    const QVariant &dataKey() const { return m_dataKey; }
    const std::optional<QDateTime> &loadedAt() const { return m_loadedAt; }

    // What is on screen: the content built from the data, the error or loading box, the stale-data
    // banner and the refresh bar (each null when not shown).
    QWidget *content() const { return m_content; }
    QWidget *stateView() const { return m_stateView; }
    StaleBanner *staleBanner() const { return m_banner; }
    ProgressLine *progressLine() const { return m_progress; }

Q_SIGNALS:
    // After every change of what is shown.
    void rendered();

protected:
    AsyncViewBase(bool compact, QVariant reloadKey, QWidget *parent);

    // Runs the loader; stores its data and returns true only while `generation` is still the newest
    // load and the view still exists. Throws what the loader throws.
    virtual QCoro::Task<bool> fetch(quint64 generation) = 0;
    virtual void clearData() = 0;
    // The content for the stored data; `reload` starts a new load.
    virtual QWidget *buildContent(std::function<void()> reload) = 0;

    bool isNewest(quint64 generation) const { return generation == m_generation; }

    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void dropData();
    void render(bool newData);
    void setStateView(QWidget *view);
    void reloadLater();
    std::function<void()> reloader();

    bool m_compact;
    QVariant m_reloadKey;
    bool m_loading = true;
    quint64 m_generation = 0;
    std::exception_ptr m_error;
    QVariant m_dataKey;
    std::optional<QDateTime> m_loadedAt;
    bool m_started = false;

    QVBoxLayout *m_column;
    QWidget *m_content = nullptr;
    QWidget *m_stateView = nullptr;
    StaleBanner *m_banner = nullptr;
    ProgressLine *m_progress;
};

struct AsyncViewArgs
{
    // The view stands in a card or a small area: smaller boxes, no stale-data banner.
    bool compact = false;
    QVariant reloadKey{};
};

// Loads data of type T with `loader`, shows it with `builder`, and reloads on demand or when its reload
// key changes. The first load starts right after the view is first shown.
//
// The loader is called for every load and must not capture what may die while it waits: hand it a
// lambda that calls a real coroutine with its inputs as parameters, e.g.
// [api = m_api, period] { return fetchReport(api, period); }.
template<class T> class AsyncView final : public AsyncViewBase
{
public:
    using Loader = std::function<QCoro::Task<T>()>;
    using Builder = std::function<QWidget *(const T &data, std::function<void()> reload)>;

    AsyncView(Loader loader, Builder builder, AsyncViewArgs args = {}, QWidget *parent = nullptr)
        : AsyncViewBase(args.compact, std::move(args.reloadKey), parent)
        , m_loader(std::move(loader))
        , m_builder(std::move(builder))
    {}

    const std::optional<T> &data() const { return m_data; }
    bool hasData() const override { return m_data.has_value(); }

protected:
    QCoro::Task<bool> fetch(quint64 generation) override
    {
        QPointer<AsyncView> self(this);
        const Loader loader = m_loader;
        T value = co_await loader();
        if (!self || !isNewest(generation))
            co_return false;
        m_data = std::move(value);
        co_return true;
    }

    void clearData() override { m_data.reset(); }

    QWidget *buildContent(std::function<void()> reload) override
    {
        return m_builder(*m_data, std::move(reload));
    }

private:
    Loader m_loader;
    Builder m_builder;
    std::optional<T> m_data;
};

} // namespace orv
