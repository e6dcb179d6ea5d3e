#pragma once

namespace vesk::server {

class ServiceRegistry;

// Registers the stored documents: the journal of a period, the currencies documents print,
// and the header and lines of each of the nine kinds. Reading any of them needs the documents
// right in the document's business.
void registerDocumentServices(ServiceRegistry &registry);

} // namespace vesk::server
