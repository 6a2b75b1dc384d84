#pragma once

#include <QFrame>
#include <QWidget>

#include <optional>

class QProgressBar;
class QVBoxLayout;

namespace orv {

class PlainLabel;
class UpdateService;
enum class UpdatePhase;

// The small update card: the offer, the phase line in the phase's tone, a progress bar while
// downloading, and the buttons of the hand-installed offer and of the restart.
class UpdateCard final : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kWidth = 360;

    explicit UpdateCard(UpdateService &service, QWidget *parent = nullptr);

    // Whether the service's state is one the card shows.
    static bool showsFor(const UpdateService &service);
    // The phase line as shown.
    QString phaseText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    UpdateService &m_service;
    QVBoxLayout *m_column;
    // A progress step changes only the line and the bar; everything else is rebuilt on a new phase.
    std::optional<UpdatePhase> m_shownPhase;
    PlainLabel *m_line = nullptr;
    QProgressBar *m_bar = nullptr;
};

// Lays the update card over its child (every stage screen and the shell) at the bottom left, clear of
// the navigation rail, whenever the update service is in a phase the user must see.
class UpdateOverlay final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLeft = 84;
    static constexpr int kBottom = 20;

    UpdateOverlay(UpdateService &service, QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    // The card, or null while none is shown.
    UpdateCard *card() const { return m_card; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();
    void place();

    UpdateService &m_service;
    QWidget *m_child;
    UpdateCard *m_card = nullptr;
};

} // namespace orv
