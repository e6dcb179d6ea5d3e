#include "ServerConfig.h"

namespace vesk::server {

std::optional<DatabaseUrl> ServerConfig::find(const QString &name) const
{
    for (const auto &[entryName, url] : databases) {
        if (entryName.compare(name, Qt::CaseInsensitive) == 0)
            return url;
    }
    return std::nullopt;
}

} // namespace vesk::server
