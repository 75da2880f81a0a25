// The desktop edition's executable.
#include "main/app_main.h"

int main() {
    corvela::app_main(corvela::desktop_edition());
}
