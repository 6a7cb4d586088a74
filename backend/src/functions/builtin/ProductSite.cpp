// The product site's address as the mailed links use it.
#include "functions/builtin/Builtins.h"

namespace tv::functions {

const char* const kProductSiteEnv = "TOURVANE_PRODUCT_SITE_URL";

std::string productSiteUrl(const config::Settings& settings) {
    std::string site = settings.productSiteUrl;
    while (!site.empty() && site.back() == '/')
        site.pop_back();
    return site;
}

} // namespace tv::functions
