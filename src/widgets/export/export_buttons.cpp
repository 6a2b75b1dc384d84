/*
 * Shows a row of export buttons and starts an export for the one pressed. Each action captures its
 * format code and goes through start(), which reads the parameters at that moment and spawns
 * runExport. A change of the active state swaps the actions in place, while a change of the
 * compact form replaces the buttons, since the two forms are different classes.
 */
#include "widgets/export/export_buttons.h"

#include "l10n/tr.h"
#include "platform/spawn.h"
#include "theme/metrics.h"
#include "widgets/btn.h"
#include "widgets/icon_btn.h"
#include "widgets/layout_kit.h"

#include <QHBoxLayout>

namespace orv {

namespace {

// label and tip hold text keys, which rebuild() translates when it makes the buttons.
struct Format
{
    const char *code;
    const char *label;
    Glyph icon;
    const char *tip;
};

Format formatOf(const QString &code)
{
    if (code == u"pdf")
        return {"pdf", "btn.pdf", Glyph::PdfDocument, "c.export.tip"};
    if (code == u"csv")
        return {"csv", "export.csv", Glyph::DataObject, "c.export.tipCsv"};
    // Any other code is treated as xlsx, as exportExtension does.
    return {"xlsx", "btn.excel", Glyph::TableChart, "c.export.tip"};
}

} // namespace

ExportButtons::ExportButtons(ExportButtonsArgs args, ExportEnv env, QWidget *parent)
    : QWidget(parent)
    , m_args(std::move(args))
    , m_env(std::move(env))
    , m_row(lay::row(this, Space::kS))
{
    setObjectName(QStringLiteral("export-buttons"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    rebuild();
}

std::vector<QString> ExportButtons::formats(bool csvAllowed)
{
    std::vector<QString> list = {QStringLiteral("xlsx"), QStringLiteral("pdf")};
    if (csvAllowed)
        list.push_back(QStringLiteral("csv"));
    return list;
}

void ExportButtons::setActive(bool enabled)
{
    if (enabled == m_args.enabled)
        return;
    m_args.enabled = enabled;
    // In place: a button that has the keyboard focus keeps it while a list reloads.
    for (QAbstractButton *b : m_buttons) {
        // The format is read back from the object name, so the name must stay "export-" plus the
        // code, the key given in rebuild(): "export-pdf" gives "pdf".
        const QString code = b->objectName().mid(QStringLiteral("export-").size());
        std::function<void()> action;
        if (enabled)
            action = [this, code] { start(code); };
        if (auto *btn = qobject_cast<Btn *>(b))
            btn->setOnPressed(std::move(action));
        else if (auto *icon = qobject_cast<IconBtn *>(b))
            icon->setOnPressed(std::move(action));
    }
}

void ExportButtons::setCompact(bool compact)
{
    if (compact == m_args.compact)
        return;
    m_args.compact = compact;
    rebuild();
}

void ExportButtons::start(const QString &format)
{
    // Checked here as well because start() is public and can be called without a button.
    if (!m_args.enabled)
        return;
    // Without a params callback the job gets an empty object.
    Json params = m_args.params ? m_args.params() : Json::object();
    spawn(runExport(this, m_env, format, std::move(params), m_args.report, timing), "export");
}

void ExportButtons::rebuild()
{
    // deleteLater() frees the old buttons only once control is back in the event loop; hiding them
    // keeps them from showing beside the new ones until then.
    for (QAbstractButton *b : m_buttons) {
        b->hide();
        b->deleteLater();
    }
    m_buttons.clear();
    // Asked at each rebuild and not in between; an unset callback counts as not allowed.
    const bool csv = m_env.csvAllowed && m_env.csvAllowed();
    for (const QString &code : formats(csv)) {
        const Format f = formatOf(code);
        const QString label = orv::tr(f.label);
        const QString tip = orv::tr(f.tip);
        const QString key = QStringLiteral("export-") + code;
        // Stays empty while the row is not enabled; setActive() later puts the action into the
        // same button.
        std::function<void()> action;
        if (m_args.enabled)
            action = [this, code] { start(code); };
        QAbstractButton *button = nullptr;
        if (m_args.compact) {
            button = new IconBtn(f.icon, label + QStringLiteral(" \u2014 ") + tip,
                                 {.outlined = true, .key = key, .onPressed = action}, this);
        } else {
            button = Btn::secondary(label, {.dense = true, .icon = f.icon, .key = key, .onPressed = action,
                                            .tooltip = tip + QStringLiteral(" \u2014 ") + label},
                                    this);
        }
        m_row->addWidget(button);
        m_buttons.push_back(button);
    }
}

} // namespace orv
