// muravel gpu, and what convert --gpu says of the GPU road: the converter's probe of the GPU
// library (Initialize with the report request), read as "Name: value" lines.
#include <iostream>
#include <sstream>

#include "commands.h"
#include "text.h"

namespace muravel_cli {

namespace {

constexpr char kReportRequest[] = "gpu report";

std::string Field(const std::string& report, const std::string& name) {
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(name + ": ", 0) == 0) return line.substr(name.size() + 2);
    return std::string();
}

}  // namespace

TGpuFindings ProbeGpu(IOrvIntegrator& integrator) {
    TGpuFindings findings;
    BSTR response = nullptr;
    if (FAILED(integrator.Initialize(ToBstr(kReportRequest).Get(), &response))) return findings;
    findings.report = FromBstr(response);
    SysFreeString(response);
    findings.usable = Field(findings.report, "GPU usable") == "yes";
    findings.name = Field(findings.report, "GPU");
    std::istringstream formats(Field(findings.report, "GPU formats"));
    for (int format = 0; formats >> format;)
        findings.formats.push_back(static_cast<TORVVideoFormatType>(format));
    return findings;
}

int Gpu(const CComponent& component) {
    CComponent::TConverter c = component.CreateConverter();
    const TGpuFindings findings = ProbeGpu(*c.integrator.Get());
    if (findings.report.empty()) {
        std::cerr << "muravel: the component reports nothing of a GPU\n";
        return 1;
    }
    std::cout << findings.report;
    return 0;
}

}  // namespace muravel_cli
