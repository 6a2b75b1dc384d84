#pragma once

#include "api/json.h"
#include "widgets/export/export_runner.h"

#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QHBoxLayout;

namespace orv {

struct ExportButtonsArgs
{
    // The server's export report id ("money", "payroll_history", ...).
    QString report;
    // The export parameters, read at the moment a button is pressed (current filters, period, search).
    std::function<Json()> params{};
    // When false the buttons are shown but cannot be pressed.
    bool enabled = true;
    // Icon buttons instead of labelled ones.
    bool compact = false;
};

// The row of export buttons of a toolbar: Excel and PDF, and CSV when the server allows it. Each button
// carries the key "export-" + its format and starts runExport. The row takes only the width it needs.
class ExportButtons final : public QWidget
{
    Q_OBJECT
public:
    explicit ExportButtons(ExportButtonsArgs args, ExportEnv env, QWidget *parent = nullptr);

    // The formats offered: xlsx, pdf, and csv when allowed.
    static std::vector<QString> formats(bool csvAllowed);

    const ExportButtonsArgs &args() const { return m_args; }
    void setActive(bool enabled);
    void setCompact(bool compact);
    bool isCompact() const { return m_args.compact; }
    std::vector<QAbstractButton *> buttons() const { return m_buttons; }
    // Starts the export of one format as its button does (nothing while not active).
    void start(const QString &format);

    ExportTiming timing{};

private:
    void rebuild();

    ExportButtonsArgs m_args;
    ExportEnv m_env;
    QHBoxLayout *m_row;
    std::vector<QAbstractButton *> m_buttons;
};

} // namespace orv
