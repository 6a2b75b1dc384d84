#pragma once

#include <QToolButton>

namespace orv {

// The drop-down by which the user switches the UI language before signing in. It keeps no state of
// its own: it shows the active language and hands a choice to L10n::setLang.
class LangPicker final : public QToolButton
{
    Q_OBJECT
public:
    explicit LangPicker(QWidget *parent = nullptr);

    // Where the drop-down arrow is drawn: at the right, centred on the text's line.
    QRectF arrowRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showActive();
};

} // namespace orv
