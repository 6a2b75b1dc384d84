#pragma once

#include "theme/glyphs.h"

#include "widgets/kit_button.h"

#include <functional>
#include <optional>

class QVariantAnimation;

namespace orv {

// The look of a button: primary (filled accent, the main action), secondary (outlined, the ordinary
// action), ghost (text only, the minor action), danger (filled red, the destructive action).
enum class BtnKind { Primary, Secondary, Ghost, Danger };

// The named arguments of a button, in the order C++ designated initialisers need:
// Btn::primary(orv::tr("btn.save"), {.busy = saving, .key = "save", .onPressed = [this] { save(); }}).
struct BtnArgs
{
    bool busy = false;
    bool dense = false;
    std::optional<Glyph> icon{};
    // The element key: becomes the objectName.
    QString key{};
    // The action; none means the button is disabled.
    std::function<void()> onPressed{};
    QString tooltip{};
};

// The kit's button. Its label is shown on one line and cut with an ellipsis; while busy a spinner in
// the label colour stands where the icon would and the button cannot be pressed.
class Btn final : public KitButton
{
    Q_OBJECT
public:
    Btn(const QString &label, BtnKind kind, BtnArgs args = {}, QWidget *parent = nullptr);
    ~Btn() override;

    static Btn *primary(const QString &label, BtnArgs args = {}, QWidget *parent = nullptr);
    static Btn *danger(const QString &label, BtnArgs args = {}, QWidget *parent = nullptr);
    static Btn *secondary(const QString &label, BtnArgs args = {}, QWidget *parent = nullptr);
    static Btn *ghost(const QString &label, BtnArgs args = {}, QWidget *parent = nullptr);

    BtnKind kind() const { return m_kind; }
    void setKind(BtnKind kind);
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    bool isDense() const { return m_dense; }
    void setDense(bool dense);
    std::optional<Glyph> glyph() const { return m_icon; }
    void setGlyph(std::optional<Glyph> icon);
    void setOnPressed(std::function<void()> onPressed);
    bool hasAction() const { return bool(m_onPressed); }
    // Whether the spinner is shown (busy and visible).
    bool showsSpinner() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Look;
    // A label cut with "…" has its whole text in the tooltip (unless the button has a tooltip of its own).
    void syncTip(bool cut);
    Look look() const;
    void refresh();
    void press();

    BtnKind m_kind;
    bool m_busy = false;
    bool m_dense = false;
    std::optional<Glyph> m_icon;
    std::function<void()> m_onPressed;
    qreal m_angle = 0;
    QVariantAnimation *m_turn;
    QString m_ownTip;
};

} // namespace orv
