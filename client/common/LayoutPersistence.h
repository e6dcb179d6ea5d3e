#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

class QComboBox;
class QSplitter;
class QWidget;

// Windows, splitters and combo histories remember their layout in the settings store
// (RegistryKey) under the keys each window names. Grid layouts live with the grid views.
namespace vesk {

class RegistryKey;

// "WindowState" (0 normal, 1 minimised, 2 maximised) and, unless maximised, the normal
// "Top", "Left", "Height", "Width". An MDI child saves its sub-window frame.
void SaveFormPlacement(QWidget *window, const QString &key);
void RestoreFormPlacement(QWidget *window, const QString &key);

// splitter name + "_Val2": the size of the first pane (the one the handle resizes).
void SaveSplitter(QSplitter *splitter, const QString &key);
void RestoreSplitter(QSplitter *splitter, const QString &key);

// Combo histories: at most nine read back (prefix + "0" .. prefix + "8").
void ReadStringList(const RegistryKey &key, QStringList &list, const QString &prefix);
void WriteStringList(RegistryKey &key, const QStringList &list, const QString &prefix);
// Puts the text at the top of the combo's list (at most ten entries) and selects it.
void AddComboHistory(QComboBox *combo, const QString &text);

// Single remembered values. Integers stay integers; doubles, decimals and dates are stored as
// floating values (dates as day numbers since 30.12.1899); the rest as text; Null deletes.
void WriteRegVariant(const QVariant &value, const QString &key, const QString &valueName);
QVariant ReadRegVariant(const QString &key, const QString &valueName);
double DateTimeToSerial(const QDateTime &dateTime);
QDateTime SerialToDateTime(double serial);

// Enhanced grids of one particular server host keep their own layouts: the key for them.
void SetLayoutHostName(const QString &hostName);
QString GridEhLayoutKey(const QString &key);

} // namespace vesk
