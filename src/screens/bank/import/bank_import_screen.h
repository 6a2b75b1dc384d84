#pragma once

#include "screens/bank/import/import_rules.h"
#include "shell/page_stack.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

class QLineEdit;
class QTimer;
class QVBoxLayout;

namespace orv {

class FilePick;
class KeyedWrite;
struct AutoMatchResult;
struct BankImport;
struct PickedFile;
struct Account;
struct Services;

// The statement import wizard: choose the account, the format and the file and upload it; map the
// file's columns when the server could not; read the server's checks and commit the valid rows; follow
// the commit and run the automatic matching. The server parses, checks and books; the page shows what
// it found and sends the user's decisions. Its page result is whether anything changed (or true from
// "go on to matching").
class BankImportScreen final : public QWidget, public PagePopGuard
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxFileBytes = 20 * 1024 * 1024;

    BankImportScreen(Services &services, std::optional<qint64> importId, std::shared_ptr<FilePick> pick = {},
                     QWidget *parent = nullptr);
    ~BankImportScreen() override;

    // Pushes the wizard on the page stack of `context` and waits for its result.
    static QCoro::Task<bool> open(QWidget *context, Services &services, std::optional<qint64> importId,
                                  std::shared_ptr<FilePick> pick = {});

    // Going back closes the page with the changed flag as its result.
    bool mayPop() override;

    int step() const;
    const std::optional<BankImport> &currentImport() const;
    bool isChanged() const { return m_changed; }
    // A write of the page is in flight.
    bool isBusy() const;
    const std::optional<QString> &errorText() const { return m_error; }
    std::optional<qint64> earlierImport() const { return m_earlierId; }
    // The keyed write of the upload: it alone holds the key.
    const KeyedWrite &uploadWrite() const;
    bool isPolling() const;
    bool manualPathMode() const { return m_manualPath; }
    const QString &rowView() const { return m_rowView; }
    // The poll's period; tests shorten it.
    void setPollInterval(std::chrono::milliseconds interval);
    // The poll requests sent so far (single-flight: never more than one open).
    int pollRequests() const { return m_pollRequests; }

Q_SIGNALS:
    // After every rebuild of the page from its state.
    void rebuilt();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Action { SaveMapping, Commit, Resume, AutoMatch, Cancel };

    KeyedWrite *writeFor(Action action);
    QCoro::Task<> init(std::optional<qint64> importId);
    QCoro::Task<> loadImport(qint64 id);
    QCoro::Task<> pickFile();
    QCoro::Task<> loadPath(QString path);
    QCoro::Task<> upload();
    QCoro::Task<> act(Action action);
    QCoro::Task<> askCancel();
    QCoro::Task<> pollOnce();
    QCoro::Task<> downloadFile();

    void setImport(const BankImport &import);
    void setFile(const PickedFile &file);
    void reopen(qint64 id);
    void leave(bool result);
    void rebuild();

    QWidget *stepper(int current);
    QWidget *fileStep();
    QWidget *mappingStep();
    QWidget *previewStep();
    QWidget *validationPanel(const BankImport &import);
    QWidget *rowsList(const BankImport &import);
    QWidget *resultStep();

    Services &m_services;
    std::shared_ptr<FilePick> m_pick;
    std::unique_ptr<std::vector<Account>> m_accounts;
    std::optional<qint64> m_accountId;
    QString m_format = QStringLiteral("auto");
    std::unique_ptr<PickedFile> m_file;
    bool m_manualPath = false;
    std::unique_ptr<std::optional<BankImport>> m_import;
    std::optional<QString> m_error;
    std::optional<qint64> m_earlierId;
    bool m_mappingEdit = false;
    OrderedMap<QString> m_mapping;
    bool m_acceptPartial = false;
    QString m_rowView = QStringLiteral("valid");
    std::unique_ptr<std::optional<AutoMatchResult>> m_autoMatch;
    bool m_changed = false;
    // The upload, and each action on the import: a keyed write of its own. After an unclear upload
    // the file, account and format stay as they were sent.
    KeyedWrite *m_uploadWrite;
    std::map<int, KeyedWrite *> m_writes;

    // Every installed record gets the next number; a poll answer started under an older one is
    // dropped, so an answer never replaces a newer record.
    // Not an AsyncView: the import record is installed from several places (the upload, each action,
    // this load and the progress poll), and every install makes older answers stale.
    quint64 m_importGeneration = 0;
    QTimer *m_poll;
    bool m_pollInFlight = false;
    int m_pollRequests = 0;
    bool m_leaving = false;
    bool m_wideChecks = false;

    QVBoxLayout *m_column;
    QWidget *m_content = nullptr;
    QLineEdit *m_pathEdit;
    QPointer<QWidget> m_rowsList;
    QString m_rowsListKey;
};

} // namespace orv
