#include "generator/Deployment.h"

#include "generator/GenerationRun.h"
#include "generator/MacList.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <utility>

namespace cadrelo {

TDeployment::TDeployment(TPlace place, bool encrypt, const std::string& keyText)
    : FPlace(std::move(place)) {
    if (encrypt)
        FKey.emplace(keyText);
}

TDeployment::TDeployment(const TRunSettings& settings)
    : TDeployment({settings.MacListPath, settings.MacListStream, settings.TemplatePath,
                   DeploymentFolder(settings.OutputFolder, settings.TemplatePath),
                   settings.FilePrefix},
                  settings.Encrypt, settings.KeyText) {}

std::string TDeployment::FileName(const std::string& mac) const {
    return JoinPath(FPlace.Folder, FPlace.FilePrefix + mac + ".dat");
}

void TDeployment::OpenList(TMacListReader& list) const {
    cadrelo::OpenList({FPlace.MacListPath, FPlace.MacListStream, FPlace.TemplatePath}, list);
}

void OpenList(const TDeploymentInputs& inputs, TMacListReader& list) {
    if (inputs.MacListStream)
        OpenMacList(list, *inputs.MacListStream, inputs.MacListPath);
    else
        OpenMacList(list, inputs.MacListPath);
}

std::string DeploymentFolder(const std::string& outputFolder, const std::string& templatePath) {
    return outputFolder.empty() ? FolderOf(templatePath) : outputFolder;
}

} // namespace cadrelo
