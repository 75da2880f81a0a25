// The institute edition's executable.
#include "main/app_main.h"

int main() {
    corvela::app_main(corvela::institute_edition());
}
