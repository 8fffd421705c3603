#pragma once
// A GUI-free main window for the editors: edits that follow the rules of a real
// line edit (same text: nothing; other text: change handler at once, nested),
// bars, labels and enabled flags kept by object name.
#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "setting/AlignEditors.h"
#include "setting/AlignSetting.h"
#include "setting/ControlNames.h"
#include "setting/EditorSeams.h"

namespace trevok::testing {

class FakeTextField : public ITextField {
public:
    std::string Text() const override { return text; }
    void SetText(const std::string& t) override {
        if (t == text) return;
        text = t;
        if (onChange) onChange();
    }
    std::string text;
    std::function<void()> onChange;
};

class FakeEditorView : public IEditorView {
public:
    // Starts as the window does: every edit and label shows the field's start value.
    FakeEditorView(const TAlignSetting& s, std::vector<std::string>* log = nullptr) : log_(log) {
        for (Field f : kAllFields) {
            const std::string v = std::to_string(s.GetValue(f));
            if (TAlignEditors::HasEdit(f))
                edits[f].text = v;
            else
                labels[f] = v;
            bars[f] = s.GetValue(f);
        }
    }

    void Connect(TAlignEditors& editors) {
        for (auto& [f, e] : edits) e.onChange = [&editors, f = f] { editors.EditChange(f); };
    }

    // What the user's typing or pasting does: the text changes, the handler runs.
    void Type(Field f, const std::string& text) { edits.at(f).SetText(text); }
    std::string EditText(Field f) const { return edits.at(f).text; }

    ITextField& Edit(Field f) override { return edits.at(f); }
    void ShowLabel(Field f, const std::string& text) override { labels[f] = text; }
    void ShowBar(Field f, std::int32_t position) override { bars[f] = position; }
    void RedrawDiagram() override {
        ++redraws;
        if (log_) log_->push_back("redraw");
    }
    // Like the window: a name off the list fails loudly.
    void SetEnabled(std::string_view name, bool enabled) override {
        if (std::find(control::kAll.begin(), control::kAll.end(), name) == control::kAll.end())
            throw std::invalid_argument("no control named " + std::string(name));
        enabled_[std::string(name)] = enabled;
        enableCalls.emplace_back(std::string(name), enabled);
    }
    bool IsEnabled(const std::string& name) const {
        auto it = enabled_.find(name);
        return it == enabled_.end() || it->second;
    }

    std::map<Field, FakeTextField> edits;
    std::map<Field, std::string> labels;
    std::map<Field, std::int32_t> bars;
    std::vector<std::pair<std::string, bool>> enableCalls;
    int redraws = 0;

private:
    std::vector<std::string>* log_;
    std::map<std::string, bool> enabled_;
};

}  // namespace trevok::testing
