#include "kelbuttondrawer.h"

kelButtonDrawer::kelButtonDrawer(QGLWidget* widget, const QImage& strip, int stateCount) : kelBaseDrawer(widget)
{
    const int stateWidth = stateCount > 0 ? strip.width() / stateCount : 0;
    for (int i = 0; i < stateCount; ++i) {
        // copy() detaches each state, so the strip itself may go away.
        mStateImages.append(strip.copy(i * stateWidth, 0, stateWidth, strip.height()));
        mStateTextures.append(0);
    }
}

kelButtonDrawer::~kelButtonDrawer()
{
    for (GLuint texture : qAsConst(mStateTextures)) {
        if (texture != 0)
            glDeleteTextures(1, &texture);
    }
}

void kelButtonDrawer::DrawButton(const QSizeF& size, int state)
{
    if (state < 0 || state >= mStateImages.size()) {
        KEL_ERROR("Wrong button state.");
        return;
    }
    if (mStateTextures[state] == 0) {
        // Strips from files may come in any format.
        mStateTextures[state] = BindTexture(ToARGB32(mStateImages[state]));
    }

    const GLfloat w = GLfloat(size.width()) / 2, h = GLfloat(size.height()) / 2;
    glPushMatrix();
    glEnable(GL_TEXTURE_2D);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glBindTexture(GL_TEXTURE_2D, mStateTextures[state]);
    // State images are uploaded unflipped: t = 0 is their top row.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-w, h, 0);
    glTexCoord2f(1, 0);
    glVertex3f(w, h, 0);
    glTexCoord2f(1, 1);
    glVertex3f(w, -h, 0);
    glTexCoord2f(0, 1);
    glVertex3f(-w, -h, 0);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
}
