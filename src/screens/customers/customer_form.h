#pragma once

#include "api/models/expenses.h"
#include "api/models/outflow.h"

#include <QCoro/QCoroTask>
#include <QMetaType>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <map>
#include <optional>

class QGridLayout;
class QLineEdit;

namespace orv {

class Btn;
class FieldBox;
class InfoBanner;
class InnAutofill;
class KeyedWrite;
template<class T> class SegmentTabs;
struct Services;

// Registers a new customer, a private person or a company. For a company the tax-number field fills
// the requisites from the registry, locks those it vouches for and marks the customer verified. The
// page closes with the created customer (a Counterparty), or with nothing when left.
class CustomerFormScreen final : public QWidget
{
    Q_OBJECT
public:
    explicit CustomerFormScreen(Services &services, QWidget *parent = nullptr);
    ~CustomerFormScreen() override;

    // Pushes a form on the page stack that holds `context` and waits: the created customer, or none.
    static QCoro::Task<std::optional<Counterparty>> open(QWidget *context, Services &services);

    static const QStringList &companyFields();
    static const QStringList &individualFields();
    static bool isRequired(const QString &field);

    const QString &type() const { return m_type; }
    void setType(const QString &type);
    // The field of a name (made on first use).
    QLineEdit *field(const QString &name);
    InnAutofill *innField() const { return m_inn; }
    const QSet<QString> &locked() const { return m_locked; }
    bool verified() const { return m_verified; }
    bool isBusy() const;
    QString bannerText() const;
    std::optional<QString> fieldError(const QString &name) const;
    // The body the save sends now.
    CustomerDraft draft();

    void save();
    void cancel();
    // The registry's answer for the tax number, or none when it no longer applies.
    void onInn(const std::optional<InnInfo> &info);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FieldBox *box(const QString &name);
    void rebuild();
    void placeFields();
    int columnsFor(int width) const;
    QCoro::Task<> run(CustomerDraft draft);
    void applyInn(const std::optional<InnInfo> &info, bool keepName);
    QCoro::Task<> askName(InnInfo info, QString typed, QString found);

    Services &m_services;
    QString m_type = QStringLiteral("individual");
    std::map<QString, QLineEdit *> m_edits;
    std::map<QString, FieldBox *> m_boxes;
    QSet<QString> m_locked;
    bool m_verified = false;
    std::optional<QString> m_banner;
    std::map<QString, QString> m_errors;
    KeyedWrite *m_write;
    SegmentTabs<QString> *m_tabs = nullptr;
    InfoBanner *m_bannerView = nullptr;
    InnAutofill *m_inn = nullptr;
    QWidget *m_spare = nullptr;
    QWidget *m_grid = nullptr;
    QGridLayout *m_gridLayout = nullptr;
    Btn *m_save = nullptr;
    int m_columns = 0;
    bool m_placing = false;
};

} // namespace orv

Q_DECLARE_METATYPE(orv::Counterparty)
