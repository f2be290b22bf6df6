/*
 * Turns a numeric HTTP status into text: a fixed table supplies the reason phrase, and the status
 * line builder falls back on it when the caller has no reason of its own.
 */
#include "platform/net/HttpTransport.h"

namespace plat {

// The result points to a string literal and is never null, so callers may keep it and must not
// free it.
const char* httpReasonPhrase(long status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 300:
        return "Multiple Choices";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    // Catches every code not listed above, 0 and negatives included, so 418 gives "Unknown".
    default:
        return "Unknown";
    }
}

// The "HTTP/1.1" prefix is fixed, whatever protocol the answer used. A non-empty reason is taken
// verbatim, even if it disagrees with the table; 418 without one gives "HTTP/1.1 418 Unknown".
std::string httpStatusError(long status, const std::string& reason) {
    return "HTTP/1.1 " + std::to_string(status) + " " +
           (reason.empty() ? std::string(httpReasonPhrase(status)) : reason);
}

} // namespace plat
