#pragma once

#include "api/models/nettings.h"
#include "widgets/period/period.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <map>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace orv {

class KeyedWrite;
struct Services;

// The reconciliation act with one customer or supplier over a period: preview, save with its PDF in one
// step, the PDF of a saved act, the counterparty's answer as a status change, and the acts saved before.
class ReconActScreen final : public QWidget
{
    Q_OBJECT
public:
    ReconActScreen(Services &services, QString type, qint64 id, QString name, QWidget *parent = nullptr);
    ~ReconActScreen() override;

    const std::optional<ReconAct> &act() const { return m_act; }
    const Period &period() const { return m_period; }
    bool isPreviewing() const { return m_previewing; }
    bool isSaving() const { return m_saving; }
    const std::optional<std::vector<ReconAct>> &history() const { return m_history; }
    bool isSupplier() const { return m_type == u"supplier"; }
    // The write that saves the act of the shown period: one per period for the life of the page, each
    // keeping its key (its scope is the period), so a second save of a period replays the first.
    KeyedWrite *saveWrite();

    void setPeriod(const Period &period);
    // Makes the act of the period from the books as they are now. `keepShown`: the act on screen stays,
    // scrolled where it was, until the new one arrives (a read after a write elsewhere).
    QCoro::Task<> preview(bool keepShown = false);
    QCoro::Task<> saveAndPdf();
    QCoro::Task<> changeStatus(ReconStatus status);
    QCoro::Task<> loadHistory();
    QCoro::Task<> openSaved(qint64 id);

private:
    // Another write moved the books: an unsaved act is made again; a saved one is a document and stays.
    void booksMoved();
    // The firm's day changed: a period relative to today moves with it.
    void dayChanged();
    void render();
    QWidget *actView(const ReconAct &act);
    QWidget *statusBar(const ReconAct &act);
    Services &m_services;
    QString m_type;
    qint64 m_id;
    QString m_name;
    Period m_period;
    std::optional<ReconAct> m_act;
    std::exception_ptr m_error;
    bool m_previewing = false;
    bool m_saving = false;
    quint64 m_sequence = 0;
    std::optional<std::vector<ReconAct>> m_history;
    std::map<QString, QPointer<KeyedWrite>> m_saves;
    // Per period's save: the words of a save whose answer was lost (the act may be on the server).
    std::map<QString, QString> m_saveEnds;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_page;
    QDate m_today;
    // Where the shown act was scrolled, for the next render to keep.
    std::optional<int> m_keepScroll;
};

} // namespace orv
