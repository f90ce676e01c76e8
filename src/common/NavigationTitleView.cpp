/*
 * Forwards to NavigaTitleView, so both return an identical new label.
 */
#include "common/NavigationTitleView.h"

#include "common/NavigaTitleView.h"

QLabel *NavigationTitleView::navigationTitleView(QWidget *parent)
{
    return NavigaTitleView::navigaTitleView(parent);
}
