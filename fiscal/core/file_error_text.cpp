/*
 * Words an errno value in Turkish through a fixed switch, falls back to the system's text for
 * values not listed, and joins the result to a path as one short phrase.
 */
#include "fiscal/core/file_error_text.h"

#include <cerrno>
#include <cstring>

#include "platform/own_file.h"

namespace kv {

std::string FileErrorText(int error)
{
    switch (error) {
    // This constant has to differ from the errno values listed below, or the duplicate case label
    // would not compile.
    case qv::kNotRegularFile: return "normal bir dosya değil";
    case ENOENT: return "böyle bir dosya ya da klasör yok";
    case EACCES:
    case EPERM: return "erişim izni yok";
    case ENOSPC: return "diskte yer kalmadı";
    case EDQUOT: return "disk kotası doldu";
    case EROFS: return "dosya sistemi salt okunur";
    case EISDIR: return "bir klasör";
    case ENOTDIR: return "klasör değil";
    case EIO: return "giriş/çıkış hatası";
    case ELOOP: return "çok fazla sembolik bağlantı";
    case ENAMETOOLONG: return "dosya adı çok uzun";
    case EFBIG: return "dosya çok büyük";
    case EMFILE:
    case ENFILE: return "açık dosya sınırına ulaşıldı";
    default: break;
    }
    // Rare reasons keep the system's own words, with the number to look up.
    return "sistem hatası " + std::to_string(error) + ": " + std::strerror(error);
}

std::string FileAndReason(const std::string& path, int error)
{
    return path + " (" + FileErrorText(error) + ")";
}

} // namespace kv
