/*
 * Builds a deployment's inputs and phones' files from the caller's choices; opening its list picks
 * stream or path, then passes on the letter case the phones' files use.
 */
#include "generator/Deployment.h"

#include "generator/GenerationRun.h"
#include "generator/MacList.h"
#include "platform/Paths.h"

#include <utility>

namespace cadrelo {

void OpenList(const TDeploymentInputs& inputs, TMacListReader& list) {
    if (inputs.MacListStream)
        OpenMacList(list, *inputs.MacListStream, inputs.MacListPath);
    else
        OpenMacList(list, inputs.MacListPath);
}

// The key is built only when encrypting; otherwise FKey stays null, which Encrypted() reports and
// Key() must not dereference.
TPhoneFolder::TPhoneFolder(std::string folder, std::string prefix, bool encrypt,
                           const std::string& keyText, TMacCase macCase)
    : FFolder(std::move(folder)), FPrefix(std::move(prefix)), FMacCase(macCase),
      FKey(encrypt ? std::make_unique<const TRunKey>(keyText) : nullptr) {}

std::string TPhoneFolder::FileName(const std::string& mac) const {
    return JoinPath(FFolder, FPrefix + mac + ".dat");
}

std::string DeploymentFolder(const std::string& given, const std::string& templatePath,
                             TDefaultFolder rule) {
    // Under Current, an empty `given` comes back empty, meaning the current folder.
    if (!given.empty() || rule == TDefaultFolder::Current)
        return given;
    return FolderOf(templatePath);
}

TDeployment::TDeployment(TDeploymentInputs inputs, TPhoneFolder phones)
    : FInputs(std::move(inputs)), FPhones(std::move(phones)) {}

// The explicit empty strings override the default file names in TDeploymentInputs.
TDeployment::TDeployment(TPhoneFolder phones)
    : TDeployment(TDeploymentInputs{{}, nullptr, {}}, std::move(phones)) {}

TDeployment::TDeployment(const TRunSettings& settings)
    : TDeployment({settings.MacListPath, nullptr, settings.TemplatePath},
                  TPhoneFolder(DeploymentFolder({}, settings.TemplatePath), settings.FilePrefix,
                               settings.Encrypt, settings.KeyText, settings.MacCase)) {}

void TDeployment::OpenList(TMacListReader& list) const {
    // Qualified because the member of the same name hides the free function.
    cadrelo::OpenList(FInputs, list);
    list.SetMacCase(FPhones.MacCase());
}

} // namespace cadrelo
