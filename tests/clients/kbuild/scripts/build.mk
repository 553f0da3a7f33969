# Builds the directory $(obj): its objects, then its subdirectories through
# a make of their own, then its built-in.a (a thin archive of it all).
src := $(obj)
PHONY := __build FORCE
__build:

obj-y :=
ccflags-y :=
include $(srctree)/scripts/Kbuild.include
include $(src)/Kbuild

subdir-y := $(patsubst %/,%,$(filter %/,$(obj-y)))
real-obj-y := $(addprefix $(obj)/,$(filter-out %/,$(obj-y)))
subdirs := $(addprefix $(obj)/,$(subdir-y))
subdir-archives := $(addsuffix /built-in.a,$(subdirs))

__build: $(obj)/built-in.a

depfile = $(dir $@).$(notdir $@).d
c_flags = -O2 -Wall $(KCFLAGS) $(ccflags-y) -I$(srctree)/include -MD -MP -MF $(depfile)

quiet_cmd_cc_o_c = CC      $@
      cmd_cc_o_c = $(CC) $(c_flags) -c -o $@ $<
$(obj)/%.o: $(src)/%.c FORCE
	$(call if_changed_dep,cc_o_c)

real-prereqs = $(filter-out $(PHONY),$^)
quiet_cmd_ar_builtin = AR      $@
      cmd_ar_builtin = rm -f $@; $(AR) cDPrST $@ $(real-prereqs)
$(obj)/built-in.a: $(real-obj-y) $(subdir-archives) FORCE
	$(call if_changed,ar_builtin)

$(subdir-archives): $(obj)/%/built-in.a: $(obj)/% ;
PHONY += $(subdirs)
$(subdirs): FORCE
	$(Q)$(MAKE) $(build)=$@

targets := $(real-obj-y) $(obj)/built-in.a
-include $(call saved-cmd-files,$(targets))

FORCE:
.PHONY: $(PHONY)
