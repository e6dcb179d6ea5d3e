#pragma once

#include "DBObj.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

namespace vesk {

using TBsnList = QList<TBsnObj>;

class ClientDataSet;
class ServerConnection;
namespace wire {
class RemoteConnection;
}
using wire::RemoteConnection;

// The preferences of the settings dialog (no window changes its behaviour on them).
struct Preferences
{
    bool ShowSplash = true;
    bool ReadOneObj = true;
    bool HideFin = false;
    bool HideWH = false;
    bool HideMnf = false;
    bool HideCA = false;
    bool HideWare = false;
    bool HideAllWares = false;
    bool FVatIn = false;
    bool FOpenDay = false;
    bool FAP = false;
    bool FArcOptim = false;
};

// The data module: owns the connection to the application server, runs the start-up (settings,
// login) and holds the session context every window reads, with the server-backed operations
// many windows share (rights, business names, document currencies).
class TDM : public QObject
{
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    // The start-up: reads the ini file (or asks for the server), the preferences, and runs the
    // login; LoginFailed tells the result. Failures have been shown to the user.
    void startUp();

    bool LogIn();
    // After the connection was lost: asks whether to connect again and runs the login dialog
    // with the same name, then reloads the session context. Open windows stay as they are.
    // True when the session is back.
    bool OfferReconnect(const QString &reason);
    void LoadBusinessList(TBsnList &list, const QVariant &userId, const QVariant &rightCode);
    QString BusinessNumByID(const QVariant &businessId);
    QString BusinessNameByID(const QVariant &businessId);
    bool CheckRight(int rightCode, const QVariant &business);
    // Throws VeskError "У вас нет прав на операцию "..."" when the user lacks the right.
    void RequireRight(int rightCode, const QVariant &business);
    void SelectDocCurrency(ClientDataSet &currencies, const QVariant &currencyId,
                           const QVariant &businessId);

    // The settings dialog; true when confirmed (settings updated and saved).
    bool ShowSettingsDialog(bool serverOnly);
    void SaveSettings();

    ServerConnection &connection();
    RemoteConnection &rsCA() { return *m_rsCA; }

    // The login name whose failing rights calls are raised instead of read as a refusal.
    static QString diagnosticUserId() { return QStringLiteral("999"); }

    // Session context.
    QString HostName;
    QString Port = QStringLiteral("211");
    QString DBName;
    QVariant Capt; // Null unless the ini file names a caption
    QString UserID;
    QString Password;
    QVariant id_User;
    QString UserFIO;
    bool isPPP = false;
    TBsnList BusinessList;
    bool LoginFailed = true;
    Preferences Prefs;

private:
    void readIniFile();
    void readPreferences();
    void giveServerToConnection();
    QVariant callMethod(const QString &method, QVariantList &args);
    // Opens the connection and logs in; false when the server refused the name or password.
    bool connectAndLogIn(const QString &user, const QString &password);
    // The session context of a logged-in user: name, id, kind and businesses.
    void loadSession();
    bool reconnect();

    bool m_reconnecting = false;

    std::unique_ptr<RemoteConnection> m_rsCA;
    std::unique_ptr<ClientDataSet> m_cdsBsnByFunc;
};

// The one data module of the running program (nullptr before it exists and after it is gone).
extern TDM *DM;

} // namespace vesk
