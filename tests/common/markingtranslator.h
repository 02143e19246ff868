#pragma once

#include <QByteArray>
#include <QString>
#include <QTranslator>

namespace VzmTest {

// Marks the texts it is asked for, so that a test sees which texts go through the translator
// and in whose context: by default every text of our classes as "<Class> text" (two classes
// with the same words are told apart only so); given a context, that context's texts alone as
// «text».
class MarkingTranslator : public QTranslator
{
public:
    MarkingTranslator() = default;
    explicit MarkingTranslator(const char *onlyContext) : m_onlyContext(onlyContext) {}

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        const QByteArray name(context);
        const QString text = QString::fromUtf8(sourceText);
        if (!m_onlyContext.isEmpty())
            return name == m_onlyContext ? QString::fromUtf8("\u00ab%1\u00bb").arg(text) : QString();
        if (!name.startsWith("VessanZULManagerPlugin::Internal::"))
            return {};
        return '<' + QString::fromLatin1(name.mid(name.lastIndexOf(':') + 1)) + "> " + text;
    }

private:
    QByteArray m_onlyContext;
};

} // namespace VzmTest
