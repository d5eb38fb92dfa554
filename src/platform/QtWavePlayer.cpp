// The WAVE player module (nurevo-wave.so): Qt Multimedia's QSoundEffect.
#include "platform/WavePlayer.h"

#include <QHash>
#include <QSoundEffect>
#include <QUrl>

namespace {

// Qt 6.4's sample loader never finishes a file that is shorter than its
// headers claim (or no WAVE at all), and from then on changing an effect's
// source or deleting an effect waits for that loader for ever. So each file
// keeps its own effect for the run: no source is ever changed and nothing is
// released while a load may hang. (The caller checks a file before it comes here.)
class QtWavePlayer : public WavePlayer
{
public:
    ~QtWavePlayer() override
    {
        // Deleting an effect waits for the sample loader; if any load is still
        // pending the effects are left to the end of the process instead.
        for (QSoundEffect* effect : std::as_const(m_effects)) {
            if (effect->status() == QSoundEffect::Loading) {
                return;
            }
        }
        qDeleteAll(m_effects);
    }

    void play(const QString& path) override
    {
        QSoundEffect*& effect = m_effects[path];
        if (!effect) {
            effect = new QSoundEffect;
            effect->setSource(QUrl::fromLocalFile(path));
            effect->setLoopCount(1);
        }
        m_current = effect;
        effect->play();
    }

    void stop() override
    {
        if (m_current) {
            m_current->stop();
            m_current = nullptr;
        }
    }

    bool loading() const override
    {
        for (const QSoundEffect* effect : m_effects) {
            if (effect->status() == QSoundEffect::Loading) {
                return true;
            }
        }
        return false;
    }

private:
    QHash<QString, QSoundEffect*> m_effects;
    QSoundEffect* m_current = nullptr;
};

} // namespace

extern "C" Q_DECL_EXPORT WavePlayer* nurevoCreateWavePlayer()
{
    return new QtWavePlayer;
}
