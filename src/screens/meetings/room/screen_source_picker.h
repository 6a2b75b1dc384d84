#pragma once

#include "screens/meetings/room/media_room_client.h"
#include "widgets/orv_dialog.h"

#include <QList>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

class QGridLayout;
class QStackedLayout;

namespace orv {

class Btn;

// The modal choice of the screen or window to share; it lists what the media client's desktop capture
// offers, loaded once when the dialog opens.
class ScreenSourcePicker final : public OrvDialog
{
    Q_OBJECT
public:
    ScreenSourcePicker(QWidget *context, std::shared_ptr<MediaRoomClient> client);
    ~ScreenSourcePicker() override;

    const std::optional<QList<CaptureSource>> &sources() const { return m_sources; }
    const std::optional<QString> &errorText() const { return m_error; }
    std::optional<CaptureSource> selected() const;
    void select(int index);
    // Closes with the selected source (the share button).
    void choose();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> load(std::shared_ptr<MediaRoomClient> client);
    void render();

    std::shared_ptr<MediaRoomClient> m_client;
    bool m_loadStarted = false;
    std::optional<QList<CaptureSource>> m_sources;
    std::optional<QString> m_error;
    int m_selected = -1;
    QWidget *m_body = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_grid = nullptr;
    // The cards in the order of the sources, while the grid stands.
    std::vector<QPointer<QWidget>> m_cards;
    Btn *m_go = nullptr;
};

// Opens the picker and waits: the chosen source, or none (cancel, dismissed, or no client).
QCoro::Task<std::optional<CaptureSource>> pickScreenSource(QWidget *context,
                                                           std::shared_ptr<MediaRoomClient> client);

} // namespace orv
