#pragma once

#include "api/models/material_config.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

#include <QLineEdit>
class QVBoxLayout;

namespace orv {

class KeyedWrite;

struct Services;

// Who is responsible for material requests, and the markup. Loaded once after the card is first
// shown, through the API object (the demo server in demo mode). Only an accepted save says "saved";
// a markup that does not read as a number is refused here and nothing is sent.
class AssigneeCard final : public QWidget
{
    Q_OBJECT

public:
    explicit AssigneeCard(Services &services, QWidget *parent = nullptr);

    bool isLoaded() const { return m_loaded; }
    bool isBusy() const { return m_busy; }
    const QString &message() const { return m_message; }
    const std::optional<QString> &markupError() const { return m_markupError; }
    const std::optional<qint64> &assignee() const { return m_assignee; }
    void setAssignee(std::optional<qint64> id);
    QLineEdit *markupField() const { return m_markup; }
    const MaterialRequestConfig &config() const { return m_config; }
    void save();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> load();
    QCoro::Task<> runSave(MaterialConfigChange change);
    void render();

    Services &m_services;
    // The section's writes, one at a time.
    KeyedWrite *m_write = nullptr;
    MaterialRequestConfig m_config;
    std::optional<qint64> m_assignee;
    QString m_markupText = QStringLiteral("10");
    bool m_started = false;
    bool m_loaded = false;
    bool m_busy = false;
    QString m_message;
    // The markup field's error, said under it.
    std::optional<QString> m_markupError;
    QWidget *m_body;
    QPointer<QLineEdit> m_markup;
};

} // namespace orv
