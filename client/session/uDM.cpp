/*
 * Holds the client's session with the application server in one global object, DM, which every
 * window reads. The constructor creates the remote connection and the business-list dataset and
 * installs the connection-lost handler. startUp then reads the ini file (or asks for the server),
 * reads the preferences from the registry and runs the login loop; a successful login loads the
 * user's name, id, kind and businesses. After a lost connection, OfferReconnect reopens the
 * session for the same user. The remaining methods wrap server calls that many windows share:
 * rights checks, business lookups and document currencies, plus the settings dialog with its
 * saving to the registry and the ini file.
 */
#include "uDM.h"

#include "ClientDataSet.h"
#include "Dialogs.h"
#include "InputBoxes.h"
#include "PrgForm.h"
#include "IniFile.h"
#include "LayoutPersistence.h"
#include "LogInForm.h"
#include "RegistryKey.h"
#include "RemoteConnection.h"
#include "Settings.h"
#include "VeskApplication.h"
#include "VeskError.h"
#include "WaitCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSettings>
#include <QToolButton>

namespace vesk {

TDM *DM = nullptr;

namespace {

const QString kSection = QStringLiteral("AppServer");
const QString kDefaultHost = QStringLiteral("localhost");
const QString kDefaultPort = QStringLiteral("211");
const QString kMainKey = QStringLiteral("\\SOFTWARE\\Norvel\\VeskMng");

// A long open shows the progress window with the rows received so far, after a second so
// that quick opens do not flash it; closing the window cancels the open.
RemoteConnection::OpenProgress openProgressWindow()
{
    // Captured through a shared pointer, so every copy of the callback sees one timer and one
    // shown flag.
    struct State
    {
        QElapsedTimer sinceFirstFrame;
        bool shown = false;
    };
    auto state = std::make_shared<State>();
    // Called with the rows so far and done=false while data arrives, then once with done=true.
    // Returning false cancels the open.
    return [state](qint64 rows, bool done) {
        if (done) {
            if (state->shown)
                HideProgress();
            *state = State();
            return true;
        }
        if (state->shown && (!ProgressWindow() || !ProgressWindow()->isVisible()))
            return false; // the user closed it
        // The first frame only starts the clock. Example: frames at 0, 400 and 900 ms return true
        // with nothing shown; a frame at 1100 ms shows the window.
        if (!state->sinceFirstFrame.isValid())
            state->sinceFirstFrame.start();
        if (!state->shown && state->sinceFirstFrame.elapsed() < 1000)
            return true;
        state->shown = true;
        // Row counts are written with Russian digit grouping, e.g. 12345 as 12 345.
        const QString received = QLocale(QLocale::Russian).toString(rows);
        ShowProgress(QApplication::activeWindow(), 0, 0, -1, -1,
                     QStringLiteral("Получено строк: %1").arg(received));
        return true;
    };
}

// A plain ini reader splits values at commas; a caption may well contain one.
QString iniText(const QVariant &value)
{
    // QSettings returns a value that contains commas as a string list. Joining it with ", " turns
    // "A, B" back into "A, B".
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

// The preferences with the value names they are saved under, in the order of the dialog.
struct PrefName
{
    bool Preferences::*member;
    const char *name;
};
// Order matters: ShowSettingsDialog pairs entry i with the i-th box of preferenceBoxes. The saved
// names mostly match the members, but ReadOneObj is saved as AReadOneObj.
constexpr PrefName kPrefNames[] = {
    {&Preferences::ShowSplash, "ShowSplash"},
    {&Preferences::ReadOneObj, "AReadOneObj"},
    {&Preferences::HideFin, "HideFin"},
    {&Preferences::HideWH, "HideWH"},
    {&Preferences::HideMnf, "HideMnf"},
    {&Preferences::HideCA, "HideCA"},
    {&Preferences::HideWare, "HideWare"},
    {&Preferences::HideAllWares, "HideAllWares"},
    {&Preferences::FVatIn, "FVatIn"},
    {&Preferences::FOpenDay, "FOpenDay"},
    {&Preferences::FAP, "FAP"},
    {&Preferences::FArcOptim, "FArcOptim"},
};

} // namespace

TDM::TDM(QObject *parent)
    : QObject(parent), m_rsCA(std::make_unique<RemoteConnection>()),
      m_cdsBsnByFunc(std::make_unique<ClientDataSet>())
{
    setObjectName(QStringLiteral("DM"));
    m_rsCA->setOpenProgress(openProgressWindow());
    m_cdsBsnByFunc->setObjectName(QStringLiteral("cdsBsnByFunc"));
    m_cdsBsnByFunc->setConnection(m_rsCA.get());
    m_cdsBsnByFunc->setProviderName(QStringLiteral("dsBsnByFunc"));
    m_cdsBsnByFunc->addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer);
    m_cdsBsnByFunc->addParam(QStringLiteral("@id_User"), FieldType::Integer);
    m_cdsBsnByFunc->addParam(QStringLiteral("@UID"), FieldType::Integer);
    // Published only after both members exist; the destructor clears it only if it still points
    // here.
    DM = this;
    // A lost connection met by any call leads to OfferReconnect.
    setConnectionLostHandler([this](const QString &reason) { OfferReconnect(reason); });
}

TDM::~TDM()
{
    // Another TDM may have replaced this one as DM; only the current one clears the global and the
    // handler.
    if (DM == this) {
        DM = nullptr;
        setConnectionLostHandler({});
    }
}

ServerConnection &TDM::connection()
{
    return *m_rsCA;
}

void TDM::startUp()
{
    Capt = QVariant();
    BusinessList.clear();
    // Marked failed until LogIn succeeds, so every early return leaves the start-up marked failed.
    LoginFailed = true;
    if (QFileInfo::exists(IniFile::readPath())) {
        readIniFile();
    } else {
        // Without an ini file the user must enter the server. A cancelled dialog leaves HostName
        // as it was, empty in a new data module, and the start-up stops.
        ShowSettingsDialog(true);
        if (HostName.isEmpty() || Port.isEmpty()) {
            Dialogs::error(nullptr, QStringLiteral("Необходимо ввести параметры сервера"),
                           QStringLiteral("Не введены параметры сервера. Программа будет закрыта"));
            return;
        }
    }
    readPreferences();
    try {
        // LogIn wraps connection errors in a VeskError, which is shown here.
        LoginFailed = !LogIn();
    } catch (const VeskError &error) {
        Dialogs::showError(error.message());
        LoginFailed = true;
    }
}

void TDM::readIniFile()
{
    const QString file = IniFile::readPath();
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(kSection);
    // Missing keys fall back to localhost and 211.
    HostName = iniText(ini.value(QStringLiteral("HostName"), kDefaultHost));
    Port = iniText(ini.value(QStringLiteral("Port"), kDefaultPort));
    DBName = iniText(ini.value(QStringLiteral("DBName")));
    // Capt stays Null when the key is absent, and the application title is then left unchanged.
    if (ini.contains(QStringLiteral("Capt")))
        Capt = iniText(ini.value(QStringLiteral("Capt")));
    SetLayoutHostName(HostName);
    // The connection learns the host and port before any open.
    giveServerToConnection();
    // A server reached across a network speaks TLS; the certificate file (relative to the
    // ini file) names who may sign the server's certificate when the system does not know it.
    const QString certificate = ini.value(QStringLiteral("TLSCertificate")).toString();
    // TLS is off unless the ini turns it on. Example: TLSCertificate=ca.pem beside
    // /opt/vesk/vesk.ini resolves to /opt/vesk/ca.pem; an empty value means no extra certificate.
    m_rsCA->setTls(ini.value(QStringLiteral("TLS"), false).toBool(),
                   certificate.isEmpty()
                       ? QString()
                       : QFileInfo(file).dir().absoluteFilePath(certificate));
    if (!Capt.isNull())
        Dialogs::setApplicationTitle(Capt.toString());
}

void TDM::readPreferences()
{
    auto reg = RegistryKey::open(kMainKey, false);
    // With no key yet, the Preferences defaults and the current UserID stay as they are.
    if (!reg)
        return;
    if (reg->valueExists(QStringLiteral("UserID")))
        UserID = reg->readString(QStringLiteral("UserID"));
    const auto readPref = [&reg](const QString &name, bool fallback) {
        // The current value is the fallback, so a missing name keeps the default.
        return reg->valueExists(name) ? reg->readBool(name) : fallback;
    };
    // The settings dialog saves some preferences under names of their own; read those back
    // too, so that what the user chose is what the dialog shows next time.
    for (const PrefName &pref : kPrefNames) {
        bool &value = Prefs.*pref.member;
        value = readPref(QString::fromLatin1(pref.name), value);
    }
    // Read after the loop, so a value saved under ReadOneObj wins over one saved under
    // AReadOneObj.
    Prefs.ReadOneObj = readPref(QStringLiteral("ReadOneObj"), Prefs.ReadOneObj);
}

void TDM::giveServerToConnection()
{
    m_rsCA->setHost(HostName); // empty: the server runs on this computer
    // A port that is not a number converts to 0.
    m_rsCA->setPort(quint16(Port.toUInt()));
}

QVariant TDM::callMethod(const QString &method, QVariantList &args)
{
    return m_rsCA->call(method, args);
}

bool TDM::LogIn()
{
    // Reset before the session is known; loadSession sets it from the server.
    isPPP = false;
    int failedAttempts = 0;
    TLogInForm dialog;
    dialog.edUserID->setText(UserID);
    // ">>" lets the user change the server, and the settings dialog then points the connection at
    // the new one.
    dialog.setSettingsAction([this] { ShowSettingsDialog(true); });
    try {
        giveServerToConnection();
        for (;;) {
            dialog.prepare();
            // Cancel closes the connection and ends the login as failed.
            if (Dialogs::exec(dialog) != QDialog::Accepted) {
                m_rsCA->close();
                return false;
            }
            UserID = dialog.userId();
            if (connectAndLogIn(UserID, dialog.password())) {
                WaitCursor wait;
                loadSession();
                return true;
            }
            Dialogs::message(&dialog, QMessageBox::NoIcon, Dialogs::applicationTitle(),
                             QStringLiteral("Неверное имя или пароль"));
            // The third wrong password ends the login. A cancel and a refusal both return false.
            if (++failedAttempts >= 3) {
                Dialogs::error(&dialog, QStringLiteral("В доступе отказано!!!"),
                               QStringLiteral("Вы трижды неверно ввели пароль. Число попыток "
                                              "исчерпано. Обратитесь к админисратору системы"));
                return false;
            }
        }
    } catch (const VeskError &error) {
        // Any server error is rethrown with the host and database added, so the message tells
        // where the connection failed; startUp shows it.
        throw VeskError(QStringLiteral("Произошла ошибка при соединении с сервером. \r\n") +
                        error.message() + QStringLiteral("\r\nhost=") + HostName +
                        QStringLiteral(" dbName=") + DBName +
                        QStringLiteral("\r\nПрограмма будет закрыта."));
    }
}

bool TDM::connectAndLogIn(const QString &user, const QString &password)
{
    WaitCursor wait;
    // A failure to open is not caught here and reaches the caller.
    m_rsCA->open();
    // The database is chosen before DoLogin, and only when the ini names one.
    if (!DBName.isEmpty()) {
        QVariantList args{DBName};
        callMethod(QStringLiteral("Vesk_SetBaseName"), args);
    }
    // A lost connection is rethrown, so the caller can tell it apart from a refusal. Any other
    // server error from DoLogin counts as a wrong name or password, and only a result of exactly 1
    // is a successful login.
    try {
        QVariantList args{user, password};
        return callMethod(QStringLiteral("DoLogin"), args).toInt() == 1;
    } catch (const ConnectionLost &) {
        throw;
    } catch (const VeskError &) {
        return false;
    }
}

void TDM::loadSession()
{
    QVariantList none;
    UserFIO = callMethod(QStringLiteral("FIO"), none).toString();
    id_User = callMethod(QStringLiteral("id_User"), none);
    isPPP = callMethod(QStringLiteral("isPPP"), none).toBool();
    // The login name is saved only after a successful login, to preset the dialog next time.
    RegistryKey::open(kMainKey, true)->writeString(QStringLiteral("UserID"), UserID);
    // BusinessList is refilled with this user's businesses.
    LoadBusinessList(BusinessList, id_User, QVariant());
}

bool TDM::OfferReconnect(const QString &reason)
{
    // A loss met again while the user answers (a timer, a repaint) is the same loss.
    if (m_reconnecting)
        return false;
    QScopedValueRollback guard(m_reconnecting, true);
    // The broken connection is closed before asking, so a reconnect opens a fresh one.
    m_rsCA->close();
    const QString question =
        QStringLiteral("Нет связи с сервером приложений.\n%1\n\nПодключиться заново? "
                       "Открытые окна и введённые в них данные сохранятся.")
            .arg(reason);
    // Answering no leaves the connection closed.
    if (!Dialogs::question(nullptr, Dialogs::applicationTitle(), question, QMessageBox::Warning))
        return false;
    return reconnect();
}

bool TDM::reconnect()
{
    // The same user carries on: the open windows hold that user's data and businesses.
    TLogInForm dialog;
    dialog.edUserID->setText(UserID);
    // The name is locked and ">>" is hidden, so only the password can change and the server stays
    // the same.
    dialog.edUserID->setReadOnly(true);
    dialog.SpeedButton1->hide();
    int failedAttempts = 0;
    for (;;) {
        dialog.prepare();
        if (Dialogs::exec(dialog) != QDialog::Accepted)
            return false;
        try {
            // A lost connection here is shown and retried without counting as a wrong password. A
            // refusal does count, and the third one gives up.
            if (connectAndLogIn(UserID, dialog.password())) {
                WaitCursor wait;
                loadSession();
                return true;
            }
        } catch (const ConnectionLost &error) {
            m_rsCA->close();
            Dialogs::error(&dialog, Dialogs::applicationTitle(),
                           error.message() +
                               QStringLiteral("\nПроверьте, что сервер запущен, и повторите."));
            continue;
        }
        Dialogs::message(&dialog, QMessageBox::NoIcon, Dialogs::applicationTitle(),
                         QStringLiteral("Неверное имя или пароль"));
        if (++failedAttempts >= 3)
            return false;
    }
}

void TDM::LoadBusinessList(TBsnList &list, const QVariant &userId, const QVariant &rightCode)
{
    // Cleared first, so the list never mixes old and new rows.
    list.clear();
    ClientDataSet &cds = *m_cdsBsnByFunc;
    // Closed before the parameters are set, so open() queries again with them.
    cds.close();
    cds.setParamValue(QStringLiteral("@id_User"), userId);
    cds.setParamValue(QStringLiteral("@UID"), rightCode);
    cds.open();
    // The fields are looked up once, then read on each row.
    Field *id = cds.fieldByName(QStringLiteral("id_business"));
    Field *name = cds.fieldByName(QStringLiteral("Name"));
    for (cds.first(); !cds.eof(); cds.next())
        list.append(TBsnObj(id->value(), name->asString()));
    cds.close();
}

QString TDM::BusinessNumByID(const QVariant &businessId)
{
    // The second argument is an out-parameter the server fills. Any result other than 1 yields an
    // empty string.
    QVariantList args{businessId, QString()};
    if (callMethod(QStringLiteral("BsnNumByID"), args).toInt() != 1)
        return {};
    return args.value(1).toString();
}

QString TDM::BusinessNameByID(const QVariant &businessId)
{
    QVariantList args{businessId, QString()};
    if (callMethod(QStringLiteral("BsnByID"), args).toInt() != 1)
        return {};
    return args.value(1).toString();
}

bool TDM::CheckRight(int rightCode, const QVariant &business)
{
    try {
        QVariantList args{rightCode, business, id_User};
        // A result of 1 or more grants the right.
        return callMethod(QStringLiteral("Rights_GetUserRights"), args).toInt() >= 1;
    } catch (const ConnectionLost &) {
        // A lost server is not a missing right.
        throw;
    } catch (const VeskError &error) {
        // For the diagnostic login name, a failing rights call is raised with its message; for
        // everyone else it reads as a missing right.
        if (UserID == diagnosticUserId())
            throw VeskError(QStringLiteral("Ошибка при чтении прав - ") + error.message());
        return false;
    }
}

void TDM::RequireRight(int rightCode, const QVariant &business)
{
    if (CheckRight(rightCode, business))
        return;
    QVariantList args{rightCode};
    // The function's name is fetched from the server only for the error text, and this call may
    // throw on its own.
    const QString name = callMethod(QStringLiteral("Rights_GetFuncName"), args).toString();
    throw VeskError(QStringLiteral("У вас нет прав на операцию \"") + name + QLatin1Char('"'));
}

void TDM::SelectDocCurrency(ClientDataSet &currencies, const QVariant &currencyId,
                            const QVariant &businessId)
{
    // Reopened with the business as its parameter, then positioned on the given currency.
    currencies.close();
    currencies.setParamValue(QStringLiteral("@id_bsn"), businessId);
    currencies.open();
    currencies.locate(QStringLiteral("id_DocCur"), currencyId, {true, true});
}

bool TDM::ShowSettingsDialog(bool serverOnly)
{
    TSettings dialog;
    const QList<QCheckBox *> boxes = dialog.preferenceBoxes();
    // Boxes and kPrefNames are paired by index, so the dialog shows the current Prefs.
    for (int i = 0; i < boxes.size(); ++i)
        boxes[i]->setChecked(Prefs.*kPrefNames[i].member);
    // Empty values show the defaults localhost and 211.
    dialog.edServer->setText(HostName.isEmpty() ? kDefaultHost : HostName);
    dialog.edPort->setText(Port.isEmpty() ? kDefaultPort : Port);
    dialog.setServerOnly(serverOnly);
    if (Dialogs::exec(dialog) != QDialog::Accepted)
        return false;
    // Written back only after OK; a cancel changes nothing.
    for (int i = 0; i < boxes.size(); ++i)
        Prefs.*kPrefNames[i].member = boxes[i]->isChecked();
    HostName = dialog.edServer->text();
    Port = dialog.edPort->text();
    SetLayoutHostName(HostName);
    SaveSettings();
    // Only the server-only form redirects the connection; after the full form, the open connection
    // is left as it is.
    if (serverOnly) {
        m_rsCA->close();
        // The next attempt goes to the server just entered.
        giveServerToConnection();
    }
    return true;
}

void TDM::SaveSettings()
{
    auto reg = RegistryKey::open(kMainKey, true);
    // Preferences go to the registry under the same names readPreferences reads.
    for (const PrefName &pref : kPrefNames)
        reg->writeBool(QString::fromLatin1(pref.name), Prefs.*pref.member);
    // The program may sit in a folder the user cannot write to; the settings of this run
    // stay in effect anyway.
    QSettings ini(IniFile::path(), QSettings::IniFormat);
    ini.beginGroup(kSection);
    ini.setValue(QStringLiteral("HostName"), HostName);
    ini.setValue(QStringLiteral("Port"), Port);
    ini.endGroup();
    ini.sync();
}

} // namespace vesk
