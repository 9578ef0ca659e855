/*
 * Bridges QML to the glass controls' plain C++ rules: arguments arrive as Qt types, are turned
 * into standard ones, and the rule's answer is turned back. Language strings pass through one
 * helper, so the methods share the same fallback. The colours and opacities are copied in by the
 * constructor, and the methods change no member afterwards. Optional QML fields are judged by
 * isSet, which textOf and segmentHelpText both rely on.
 */
#include "VexaLumoApp/Views/LumoGlassControls/LumoGlassControlsObject.hpp"

#include <QFontDatabase>
#include <vector>

#include "VexaKit/Design/VexaGlassTokensObject.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Localization/VexaPlatformText.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"
#include "VexaLumoApp/Views/LumoGlassControls/LumoGlassControlColors.hpp"
#include "VexaLumoApp/Views/LumoGlassControls/LumoGlassStepperRules.hpp"
#include "VexaLumoApp/Views/LumoGlassControls/LumoRelativeTime.hpp"
#include "VexaLumoApp/Views/LumoGlassControls/LumoSegmentedRules.hpp"
#include "VexaLumoApp/Views/Studio/LumoStudioChromeRules.hpp"

namespace {

// A raw value that fromRawValue does not recognise becomes English, so a control given a wrong
// language still shows text.
VexaLanguage languageOf(const QString& raw) {
    return VexaLanguage::fromRawValue(raw.toStdString()).value_or(VexaLanguage::en);
}

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The properties are CONSTANT and have no notify signal, so QML would miss a later change; the
// members must get their final values here.
LumoGlassControlsObject::LumoGlassControlsObject()
    : trackFill_(toQColor(LumoGlassControlColors::trackFill)),
      wellFill_(toQColor(LumoGlassControlColors::wellFill)),
      selectedLabel_(toQColor(LumoGlassControlColors::selectedLabel)),
      hoverWash_(toQColor(LumoGlassControlColors::hoverWash)),
      pillFillOpacity_(LumoGlassControlColors::pillFillOpacity),
      pillBorderOpacity_(LumoGlassControlColors::pillBorderOpacity),
      readoutBorderOpacity_(LumoGlassControlColors::readoutBorderOpacity),
      focusBorderOpacity_(LumoGlassControlColors::focusBorderOpacity),
      pillTintOpacity_(LumoGlassControlColors::pillTintOpacity),
      pillTintBorderOpacity_(LumoGlassControlColors::pillTintBorderOpacity),
      dotGlowOpacity_(LumoGlassControlColors::dotGlowOpacity),
      disabledSymbolOpacity_(LumoGlassControlColors::disabledSymbolOpacity) {}

LumoGlassControlsObject* LumoGlassControlsObject::create(QQmlEngine*, QJSEngine*) {
    // Static storage outlives any one engine, so an engine must not delete the object. The engine
    // arguments are unused: each caller gets this same instance.
    static LumoGlassControlsObject instance;
    return vexaKeptByCpp(instance);
}

QString LumoGlassControlsObject::monospacedFamily() {
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

QString LumoGlassControlsObject::text(const QString& en, const QString& tr,
                                      const QString& language) const {
    return fromStd(vexaText(en.toStdString(), tr.toStdString(), languageOf(language)));
}

QString LumoGlassControlsObject::platformText(const QString& name, const QString& language) const {
    const auto text = vexaPlatformTextNamed(name.toStdString());
    if (!text) {
        qWarning("LumoGlassControls.platformText: no text named %s", qPrintable(name));
        return {};
    }
    return fromStd(vexaPlatformText(*text, languageOf(language)));
}

QString LumoGlassControlsObject::workspaceName(int tab, const QString& language) const {
    for (const auto& option : LumoStudioChromeRules::tabOptions(languageOf(language))) {
        // The tab arrives from QML as a plain number and is matched against the enum's integer
        // value; a number that no option has gives an empty name.
        if (static_cast<int>(option.value) == tab) return fromStd(option.helpText);
    }
    return {};
}

QString LumoGlassControlsObject::shortLabel(const QDateTime& date, const QString& language) const {
    // Milliseconds since the epoch do not depend on the time zone the QDateTime carries, so the
    // age does not either.
    const LumoRelativeTime::Instant instant{std::chrono::milliseconds(date.toMSecsSinceEpoch())};
    return fromStd(LumoRelativeTime::shortLabel(instant, languageOf(language)));
}

QString LumoGlassControlsObject::shortLabelForAge(qint64 ageSeconds,
                                                  const QString& language) const {
    return fromStd(LumoRelativeTime::shortLabelForAge(ageSeconds, languageOf(language)));
}

QString LumoGlassControlsObject::stepperReadout(qint64 value, const QString& unit) const {
    // The leading :: reaches the free function; without it the name would find this method
    // instead.
    return fromStd(::stepperReadout(value, unit.toStdString()));
}

bool LumoGlassControlsObject::canStepDown(qint64 value, qint64 lower, qint64 upper) const {
    // Only the flag is used, so the unit is left empty. With bounds 1 to 5, a value of 5 can step
    // down but not up.
    return presentStepper(value, LumoStepperBounds::closed(lower, upper), {}).canDecrement;
}

bool LumoGlassControlsObject::canStepUp(qint64 value, qint64 lower, qint64 upper) const {
    return presentStepper(value, LumoStepperBounds::closed(lower, upper), {}).canIncrement;
}

qint64 LumoGlassControlsObject::steppedDown(qint64 value, qint64 lower, qint64 upper,
                                            qint64 step) const {
    return ::steppedDown(value, LumoStepperBounds::closed(lower, upper), step);
}

qint64 LumoGlassControlsObject::steppedUp(qint64 value, qint64 lower, qint64 upper,
                                          qint64 step) const {
    return ::steppedUp(value, LumoStepperBounds::closed(lower, upper), step);
}

int LumoGlassControlsObject::segmentIndex(const QVariantList& optionValues,
                                          const QVariant& selection) const {
    const std::vector<QVariant> values(optionValues.begin(), optionValues.end());
    // The template argument is spelled out because a vector converts to a span only once the type
    // is known; it cannot be deduced.
    const auto index = selectedSegmentIndex<QVariant>(values, selection);
    return index ? static_cast<int>(*index) : -1;
}

QString LumoGlassControlsObject::segmentHelpText(const QString& title,
                                                 const QVariant& helpText) const {
    std::optional<std::string> help;
    // A set but empty help text is passed on as a value, so it replaces the title rather than
    // falling back to it.
    if (isSet(helpText)) help = helpText.toString().toStdString();
    return fromStd(::segmentHelpText(title.toStdString(), help));
}

bool LumoGlassControlsObject::isSet(const QVariant& optional) const {
    // Undefined arrives as an invalid variant, JavaScript's null as a valid one holding a null
    // pointer, which isNull detects.
    return optional.isValid() && !optional.isNull();
}

QString LumoGlassControlsObject::textOf(const QVariant& optional) const {
    return isSet(optional) ? optional.toString() : QString();
}

QColor LumoGlassControlsObject::tinted(const QColor& color, double opacity) const {
    QColor result = color;
    // Scales the alpha the colour already has: 0.5 tinted by 0.32 gives 0.16. The product must
    // stay within 0 to 1, the range setAlphaF takes.
    result.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return result;
}
