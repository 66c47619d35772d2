#ifndef KELGLMATRIX_H
#define KELGLMATRIX_H

#include <GL/glew.h>

// The GL model-view stack with the calls of kelPickGeometry, so that one
// placement, written as a template over either, serves painting and picking.
// Render thread, context current.
struct kelGLMatrix
{
    void LoadIdentity() { glLoadIdentity(); }
    void Translate(float x, float y, float z) { glTranslatef(x, y, z); }
    void Rotate(float angle, float x, float y, float z) { glRotatef(angle, x, y, z); }
    void Scale(float x, float y, float z) { glScalef(x, y, z); }
    void PushMatrix() { glPushMatrix(); }
    void PopMatrix() { glPopMatrix(); }
    void LoadName(int name) { glLoadName(GLuint(name)); }
};

#endif // KELGLMATRIX_H
