// Functions that need an outside provider. Until each is built, a call
// answers which provider is missing (503) or, with the provider configured,
// that the function is not available yet (501) — never a silent success.
#include "functions/builtin/Builtins.h"

namespace tv::functions {

namespace {

struct ProviderFunction {
    const char* name;
    ProviderKind provider;
};

const ProviderFunction kProviderFunctions[] = {
    {"generate-image", ProviderKind::Model},
};

} // namespace

void registerProviderFunctions(Registry& registry, const ProviderSettings& providers) {
    for (const auto& f : kProviderFunctions) {
        std::string name = f.name;
        ProviderKind kind = f.provider;
        registry.add(name, [&providers, name, kind](const FunctionCall&) -> FunctionOutcome {
            auto endpoint = providers.require(kind);
            if (auto* missing = std::get_if<ProviderMissing>(&endpoint))
                return FunctionFailure{503, missing->message};
            return FunctionFailure{501, "The function " + name + " is not available on this server yet"};
        });
    }
}

} // namespace tv::functions
