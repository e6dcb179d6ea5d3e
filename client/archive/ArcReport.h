#pragma once

#include <QString>

namespace vesk {

class ServerConnection;

// Loads a report file of the accounting system (a saved dataset pairing id_Vesk_Oper with the
// accounting system's id_Oper) and marks every operation it names as passed on, all in one
// server transaction. The whole file is checked first: a file that cannot be read, lacks
// either field or has a row without both ids is refused, and so is the file when the server
// refuses any of its rows; then nothing is marked. Returns the number of operations marked;
// refusals are VeskError with a Russian message.
int LoadReportFile(const QString &path, ServerConnection &connection);

} // namespace vesk
